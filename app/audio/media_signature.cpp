#include "audio/media_signature.h"

namespace vf::signature {
namespace {

bool starts(std::string_view head, std::string_view magic, size_t at = 0) {
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

unsigned byte_at(std::string_view head, size_t at) {
    return at < head.size() ? static_cast<unsigned char>(head[at]) : 0u;
}

}  // namespace

bool is_wave(std::string_view head) {
    return (starts(head, "RIFF") || starts(head, "RF64")) && starts(head, "WAVE", 8);
}

bool is_id3_tag(std::string_view head) {
    return starts(head, "ID3");
}

bool is_flac(std::string_view head) {
    return starts(head, "fLaC");
}

bool is_ogg(std::string_view head) {
    return starts(head, "OggS");
}

bool is_iso_media(std::string_view head) {
    return starts(head, "ftyp", 4);
}

bool is_mpeg_audio_frame(std::string_view head) {
    if (head.size() < 3 || byte_at(head, 0) != 0xFF || (byte_at(head, 1) & 0xE0) != 0xE0)
        return false;
    const unsigned version = (byte_at(head, 1) >> 3) & 3;
    const unsigned layer = (byte_at(head, 1) >> 1) & 3;
    const unsigned bitrate = byte_at(head, 2) >> 4;
    const unsigned rate = (byte_at(head, 2) >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

bool is_adts_frame(std::string_view head) {
    return head.size() >= 3 && byte_at(head, 0) == 0xFF && (byte_at(head, 1) & 0xF6) == 0xF0 &&
           ((byte_at(head, 2) >> 2) & 0xF) < 13;
}

}  // namespace vf::signature
