#include "utils/image_size.h"

#include <array>
#include <cstring>
#include <fstream>

namespace vf {
namespace {

using Bytes = const unsigned char*;

std::uint32_t be16(Bytes b) {
    return (std::uint32_t{b[0]} << 8) | b[1];
}
std::uint32_t le16(Bytes b) {
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8);
}
std::uint32_t le24(Bytes b) {
    return le16(b) | (std::uint32_t{b[2]} << 16);
}
std::uint32_t be32(Bytes b) {
    return (be16(b) << 16) | be16(b + 2);
}
std::uint32_t le32(Bytes b) {
    return le16(b) | (le16(b + 2) << 16);
}

// Reads up to `count` bytes at `offset`; answers how many arrived.
size_t read_at(std::ifstream& in, std::int64_t offset, unsigned char* out, size_t count) {
    in.clear();
    in.seekg(offset);
    if (!in) return 0;
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<size_t>(in.gcount());
}

std::optional<ImageSize> webp_size(Bytes head, size_t n) {
    if (n <= 12) return std::nullopt;
    Bytes chunk = head + 12;
    const size_t available = n - 12;
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        if (available < 18) return std::nullopt;
        return ImageSize{1 + le24(head + 24), 1 + le24(head + 27)};
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        if (available < 18) return std::nullopt;
        return ImageSize{le16(head + 26) & 0x3FFF, le16(head + 28) & 0x3FFF};
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (available < 13) return std::nullopt;
        const std::uint32_t bits = le32(head + 21);
        return ImageSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    return std::nullopt;
}

bool is_frame_marker(unsigned code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool stands_alone(unsigned code) {
    return code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// Walks the marker segments up to the first frame header. Every step moves forward
// except after a length below 2, which lands on a zero byte and ends the walk.
std::optional<ImageSize> jpeg_size(std::ifstream& in) {
    std::int64_t pos = 2;
    unsigned char b[5];
    for (;;) {
        if (read_at(in, pos, b, 2) < 2 || b[0] != 0xFF) return std::nullopt;
        const unsigned code = b[1];
        pos += 2;
        if (stands_alone(code)) continue;
        if (read_at(in, pos, b, 2) < 2) return std::nullopt;
        const std::int64_t length = be16(b);
        pos += 2;
        if (is_frame_marker(code)) {
            if (read_at(in, pos, b, 5) < 5) return std::nullopt;
            return ImageSize{be16(b + 3), be16(b + 1)};
        }
        pos += length - 2;
    }
}

}  // namespace

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::array<unsigned char, 32> head{};
        const size_t n = read_at(in, 0, head.data(), head.size());
        if (n < 12) return std::nullopt;
        Bytes h = head.data();
        if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
            if (n < 24) return std::nullopt;
            return ImageSize{be32(h + 16), be32(h + 20)};
        }
        if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)
            return ImageSize{le16(h + 6), le16(h + 8)};
        if (h[0] == 'B' && h[1] == 'M') {
            if (n < 26) return std::nullopt;
            const auto width = static_cast<std::int32_t>(le32(h + 18));
            const auto height = static_cast<std::int32_t>(le32(h + 22));
            return ImageSize{width, height < 0 ? -std::int64_t{height} : std::int64_t{height}};
        }
        if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
            return webp_size(h, n);
        if (h[0] == 0xFF && h[1] == 0xD8) return jpeg_size(in);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace vf
