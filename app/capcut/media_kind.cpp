#include "capcut/media_kind.h"

#include <array>
#include <fstream>

#include "audio/media_signature.h"

namespace vf {

namespace {

constexpr size_t HEAD_BYTES = 32;

bool starts(std::string_view head, std::string_view magic, size_t at = 0) {
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

unsigned char byte_at(std::string_view head, size_t at) {
    return at < head.size() ? static_cast<unsigned char>(head[at]) : 0;
}

// ISO base media files (MP4, MOV, M4A, HEIC, AVIF) name their flavour after "ftyp".
MediaKind iso_media_kind(std::string_view head) {
    const std::string_view brand = head.substr(8, 4);
    constexpr std::array<std::string_view, 8> image_brands = {"heic", "heix", "heim", "heis",
                                                              "hevc", "mif1", "msf1", "avif"};
    for (std::string_view b : image_brands)
        if (brand == b) return MediaKind::Image;
    if (brand == "M4A " || brand == "M4B " || brand == "F4A ") return MediaKind::Audio;
    return MediaKind::Video;
}

MediaKind riff_kind(std::string_view head) {
    if (starts(head, "WEBP", 8)) return MediaKind::Image;
    if (signature::is_wave(head)) return MediaKind::Audio;
    if (starts(head, "AVI ", 8)) return MediaKind::Video;
    return MediaKind::Other;
}

// QuickTime files may open with another top-level atom than "ftyp"; Windows Media
// files with the ASF header's identifier. A leading atom is far below 16 MiB (or uses
// the 64-bit form), so its size's first byte is 0, as no text's is.
bool other_video_container(std::string_view head) {
    constexpr std::array<std::string_view, 5> atoms = {"moov", "mdat", "wide", "free", "pnot"};
    for (std::string_view atom : atoms)
        if (byte_at(head, 0) == 0 && starts(head, atom, 4)) return true;
    return starts(head, "\x30\x26\xB2\x75\x8E\x66\xCF\x11");
}

// "BM" alone starts too many texts: the info header's size must be a known one too.
bool is_bitmap(std::string_view head) {
    if (!starts(head, "BM")) return false;
    const unsigned info_size = byte_at(head, 14) | (byte_at(head, 15) << 8);
    return byte_at(head, 16) == 0 && byte_at(head, 17) == 0 &&
           (info_size == 12 || info_size == 40 || info_size == 52 || info_size == 56 ||
            info_size == 108 || info_size == 124);
}

}  // namespace

MediaKind media_kind_of_bytes(std::string_view head) {
    if (head.empty()) return MediaKind::Unreadable;
    if (starts(head, "\x89PNG\r\n\x1a\n") || starts(head, "\xFF\xD8\xFF") ||
        starts(head, "GIF87a") || starts(head, "GIF89a") || is_bitmap(head) ||
        starts(head, std::string_view("II*\0", 4)) || starts(head, std::string_view("MM\0*", 4)))
        return MediaKind::Image;
    if ((starts(head, "RIFF") || starts(head, "RF64")) && head.size() >= 12) return riff_kind(head);
    if (byte_at(head, 0) == 0 && signature::is_iso_media(head) && head.size() >= 12)
        return iso_media_kind(head);
    if (starts(head, "\x1A\x45\xDF\xA3") || starts(head, "FLV") ||
        starts(head, std::string_view("\0\0\x01\xBA", 4)) || other_video_container(head))
        return MediaKind::Video;
    if (signature::is_id3_tag(head) || signature::is_ogg(head) || signature::is_flac(head) ||
        (starts(head, "FORM") && (starts(head, "AIFF", 8) || starts(head, "AIFC", 8))) ||
        signature::is_mpeg_audio_frame(head) || signature::is_adts_frame(head))
        return MediaKind::Audio;
    return MediaKind::Other;
}

MediaKind media_kind_of_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return MediaKind::Unreadable;
    std::array<char, HEAD_BYTES> head{};
    in.read(head.data(), head.size());
    return media_kind_of_bytes(std::string_view(head.data(), static_cast<size_t>(in.gcount())));
}

const char* media_kind_name(MediaKind kind) {
    switch (kind) {
        case MediaKind::Image:
            return "image";
        case MediaKind::Video:
            return "video";
        case MediaKind::Audio:
            return "audio";
        case MediaKind::Unreadable:
            return "unreadable";
        case MediaKind::Other:
            break;
    }
    return "not a media file";
}

}  // namespace vf
