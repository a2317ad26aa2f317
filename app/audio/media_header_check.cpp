#include "audio/media_header_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "audio/media_signature.h"

namespace vf {
namespace {

// A 32-bit size field holding this value means "unknown, up to the end of the file":
// streaming writers and RF64 files leave it so.
constexpr std::uint32_t SIZE_UNKNOWN = 0xFFFFFFFF;
// A byte rate no audio stream within the bounds needs: 8 channels of 64-bit samples.
constexpr std::uint64_t MAX_BYTE_RATE = std::uint64_t{MAX_SAMPLE_RATE} * MAX_CHANNELS * 8;

[[noreturn]] void refuse(const std::string& reason) {
    throw MediaHeaderError(reason);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(le16(p)) | (static_cast<std::uint32_t>(le16(p + 2)) << 16);
}

std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

template <size_t N>
std::string_view view(const std::array<unsigned char, N>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), N};
}

// Reads parts of a regular file by offset; short reads come back short.
class ByteFile {
public:
    explicit ByteFile(const std::string& path) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) refuse("not a readable file");
        size_ = std::filesystem::file_size(path, error);
        if (error) refuse("not a readable file");
        stream_.open(path, std::ios::binary);
        if (!stream_) refuse("not a readable file");
    }

    std::uint64_t size() const { return size_; }

    template <size_t N>
    size_t read(std::uint64_t offset, std::array<unsigned char, N>& out) {
        out.fill(0);
        if (offset >= size_) return 0;
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset));
        stream_.read(reinterpret_cast<char*>(out.data()), N);
        return static_cast<size_t>(stream_.gcount());
    }

private:
    std::ifstream stream_;
    std::uint64_t size_ = 0;
};

void check_rate_and_channels(std::uint64_t rate, std::uint64_t channels) {
    if (rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE)
        refuse(fmt::format("sample rate {} Hz is outside {}-{} Hz", rate, MIN_SAMPLE_RATE,
                           MAX_SAMPLE_RATE));
    if (channels < 1 || channels > MAX_CHANNELS)
        refuse(fmt::format("{} channels (1-{} supported)", channels, MAX_CHANNELS));
}

double checked_seconds(double seconds) {
    if (seconds > MAX_MEDIA_SECONDS)
        refuse(fmt::format("the header claims {:.0f} hours of audio", seconds / 3600.0));
    return seconds;
}

// ---- WAV and RF64 ----

std::string printable(std::string_view id) {
    std::string text(id);
    for (char& c : text)
        if (c < 0x20 || c > 0x7E) c = '?';
    return text;
}

struct WavFormat {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t byte_rate = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits = 0;
};

WavFormat read_wav_format(ByteFile& file, std::uint64_t body, std::uint32_t size) {
    if (size < 16) refuse(fmt::format("format chunk of {} bytes is too short", size));
    std::array<unsigned char, 40> b{};
    file.read(body, b);
    WavFormat f{le16(&b[0]), le16(&b[2]), le32(&b[4]), le32(&b[8]), le16(&b[12]), le16(&b[14])};
    if (f.tag == WAVE_FORMAT_EXTENSIBLE) {
        // The real encoding is the first two bytes of the sub-format GUID.
        if (size < 40) refuse("extensible format chunk is too short");
        f.tag = le16(&b[24]);
    }
    check_rate_and_channels(f.rate, f.channels);
    if (f.byte_rate == 0 || f.byte_rate > MAX_BYTE_RATE || f.block_align == 0)
        refuse(
            fmt::format("byte rate {} or block size {} is impossible", f.byte_rate, f.block_align));
    const bool linear = f.tag == WAVE_FORMAT_PCM || f.tag == WAVE_FORMAT_FLOAT;
    const bool companded = f.tag == WAVE_FORMAT_ALAW || f.tag == WAVE_FORMAT_MULAW;
    if (linear && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
        refuse(fmt::format("{} bits per sample (8, 16, 24 or 32 supported)", f.bits));
    if (companded && f.bits != 8) refuse(fmt::format("{} bits per A-law/mu-law sample", f.bits));
    if ((linear || companded) && f.block_align != f.channels * (f.bits / 8))
        refuse(fmt::format("block size {} does not fit {} channels of {} bits", f.block_align,
                           f.channels, f.bits));
    return f;
}

// The RF64 "ds64" chunk right after the header carries the real data size.
std::uint64_t read_ds64_data_size(ByteFile& file) {
    std::array<unsigned char, 28> b{};
    if (file.read(12, b) < b.size() || std::memcmp(b.data(), "ds64", 4) != 0 || le32(&b[4]) < 24)
        refuse("RF64 file without its size chunk");
    return le64(&b[16]);
}

MediaHeader check_wav(ByteFile& file, bool rf64) {
    const std::uint64_t ds64_data = rf64 ? read_ds64_data_size(file) : 0;
    std::optional<WavFormat> format;
    std::uint64_t pos = 12;
    while (pos + 8 <= file.size()) {
        std::array<unsigned char, 8> head{};
        file.read(pos, head);
        const std::string_view id(reinterpret_cast<const char*>(head.data()), 4);
        const std::uint64_t body = pos + 8;
        const std::uint64_t left = file.size() - body;
        std::uint64_t size = le32(&head[4]);
        if (id == "data") {
            if (!format) refuse("audio data comes before its format chunk");
            if (rf64 && size == SIZE_UNKNOWN) size = ds64_data;
            // Streaming and pipe writers leave the size unknown (SIZE_UNKNOWN, or 0x7FFFF000 from
            // sox and espeak-ng --stdout), and a size past the end is a cut-off file (an
            // interrupted recording or download): either way the sound that is there is what gets
            // decoded, and the build's length check tells the user when it is much shorter than
            // expected.
            size = std::min(size, left);
            const double seconds =
                format->tag == WAVE_FORMAT_PCM || format->tag == WAVE_FORMAT_FLOAT
                    ? static_cast<double>(size / format->block_align) / format->rate
                    : static_cast<double>(size) / format->byte_rate;
            return {MediaContainer::wav, checked_seconds(seconds)};
        }
        if (size > left)
            refuse(fmt::format("chunk \"{}\" claims {} bytes, the file holds {}", printable(id),
                               size, left));
        if (id == "fmt ") format = read_wav_format(file, body, static_cast<std::uint32_t>(size));
        pos = body + size + (size & 1u);
    }
    refuse(format ? "no audio data chunk" : "no format chunk");
}

// ---- FLAC ----

// STREAMINFO, the first metadata block, states rate, channels and length exactly.
MediaHeader check_flac(ByteFile& file, std::uint64_t offset) {
    std::array<unsigned char, 42> b{};
    if (file.read(offset, b) < b.size() || (b[4] & 0x7F) != 0)
        refuse("FLAC stream without its stream information");
    const unsigned char* info = &b[8];
    const std::uint32_t packed = be32(info + 10);
    const std::uint32_t rate = packed >> 12;
    const std::uint32_t channels = ((packed >> 9) & 0x7) + 1;
    const std::uint64_t samples =
        (static_cast<std::uint64_t>(info[13] & 0x0F) << 32) | be32(info + 14);
    check_rate_and_channels(rate, channels);
    if (samples == 0) return {MediaContainer::flac, std::nullopt};  // length not recorded
    return {MediaContainer::flac, checked_seconds(static_cast<double>(samples) / rate)};
}

// ---- Ogg ----

// The first packet of the first page names the codec; only audio codecs are accepted.
MediaHeader check_ogg(ByteFile& file) {
    std::array<unsigned char, 27 + 255 + 64> page{};
    const size_t got = file.read(0, page);
    const size_t packet = 27u + page[26];
    if (got < packet + 20) refuse("Ogg stream too short");
    const unsigned char* p = &page[packet];
    if (std::memcmp(p, "\x01vorbis", 7) == 0) {
        check_rate_and_channels(le32(p + 12), p[11]);
    } else if (std::memcmp(p, "OpusHead", 8) == 0) {
        check_rate_and_channels(48000, p[9]);  // Opus always decodes at 48 kHz
    } else if (std::memcmp(p,
                           "\x7F"
                           "FLAC",
                           5) == 0) {
        return check_flac(file, packet + 9);
    } else if (std::memcmp(p, "Speex   ", 8) == 0) {
        check_rate_and_channels(le32(p + 36), le32(p + 48));
    } else {
        refuse("Ogg stream holds no audio codec we read");
    }
    return {MediaContainer::ogg, std::nullopt};
}

// ---- MPEG audio, ADTS, MP4 ----

// Where the audio starts after any ID3v2 tags (synch-safe sizes, optional footer).
std::uint64_t skip_id3(ByteFile& file) {
    std::uint64_t pos = 0;
    for (;;) {
        std::array<unsigned char, 10> b{};
        if (file.read(pos, b) < b.size() || !signature::is_id3_tag(view(b))) return pos;
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) refuse("damaged ID3 tag");
        const std::uint64_t size = (b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
        pos += 10 + size + ((b[5] & 0x10) ? 10 : 0);
        if (pos >= file.size()) refuse("ID3 tag with no audio after it");
    }
}

}  // namespace

MediaHeader check_media_header(const std::string& path) {
    ByteFile file(path);
    std::array<unsigned char, 12> b{};
    if (file.read(0, b) < 4) refuse("the file is empty or too short");
    const std::string_view head = view(b);
    if (signature::is_wave(head)) return check_wav(file, head.substr(0, 4) == "RF64");
    if (signature::is_flac(head)) return check_flac(file, 0);
    if (signature::is_ogg(head)) return check_ogg(file);
    if (signature::is_iso_media(head)) {
        if (be32(b.data()) < 8 || be32(b.data()) > file.size()) refuse("damaged MP4 header");
        return {MediaContainer::mp4, std::nullopt};
    }
    const std::uint64_t audio = skip_id3(file);
    std::array<unsigned char, 4> frame{};
    file.read(audio, frame);
    if (signature::is_flac(view(frame))) return check_flac(file, audio);
    if (signature::is_adts_frame(view(frame))) return {MediaContainer::aac, std::nullopt};
    if (signature::is_mpeg_audio_frame(view(frame))) return {MediaContainer::mp3, std::nullopt};
    refuse("not a sound file this program reads (unrecognised header)");
}

}  // namespace vf
