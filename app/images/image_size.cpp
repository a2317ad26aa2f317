#include "images/image_size.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

// Serves small reads from one buffered window of the file, so a walk over many short
// markers costs one read per window instead of a seek and a read per marker.
class BufferedFile {
public:
    explicit BufferedFile(std::ifstream& in) : in_(in) {}

    size_t read(std::int64_t offset, unsigned char* out, size_t count) {
        if (offset < start_ || offset + static_cast<std::int64_t>(count) > end()) {
            start_ = offset;
            size_ = read_at(in_, offset, window_.data(), window_.size());
        }
        const std::int64_t available = std::max<std::int64_t>(0, end() - offset);
        const size_t n = std::min(count, static_cast<size_t>(available));
        std::memcpy(out, window_.data() + (offset - start_), n);
        return n;
    }

private:
    std::int64_t end() const { return start_ + static_cast<std::int64_t>(size_); }

    std::ifstream& in_;
    std::array<unsigned char, 64 * 1024> window_{};
    std::int64_t start_ = 0;
    size_t size_ = 0;
};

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

struct JpegHeader {
    ImageSize size;
    int orientation = 1;  // EXIF orientation, 1 when absent
};

// The orientation tag of an EXIF block ("Exif\0\0" then a TIFF header), 1 when absent.
int exif_orientation(const unsigned char* b, size_t n) {
    if (n < 14 || std::memcmp(b, "Exif\0\0", 6) != 0) return 1;
    const unsigned char* tiff = b + 6;
    const size_t size = n - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto u16 = [&](size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    auto u32 = [&](size_t at) { return little ? le32(tiff + at) : be32(tiff + at); };
    const size_t ifd = u32(4);
    if (ifd > size || size - ifd < 2) return 1;
    const size_t entries = u16(ifd);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        if (at + 12 > size) break;
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            const int value = static_cast<int>(u16(at + 8));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// Walks the marker segments up to the first frame header. Every step moves forward
// except after a length below 2, which lands on a zero byte and ends the walk; a file
// made of endless markers is given up after MAX_JPEG_MARKERS.
std::optional<JpegHeader> jpeg_header(std::ifstream& in) {
    BufferedFile file(in);
    std::int64_t pos = 2;
    unsigned char b[5];
    int orientation = 1;
    for (int markers = 0; markers < MAX_JPEG_MARKERS; ++markers) {
        if (file.read(pos, b, 2) < 2 || b[0] != 0xFF) return std::nullopt;
        const unsigned code = b[1];
        pos += 2;
        if (stands_alone(code)) continue;
        if (file.read(pos, b, 2) < 2) return std::nullopt;
        const std::int64_t length = be16(b);
        pos += 2;
        if (is_frame_marker(code)) {
            if (file.read(pos, b, 5) < 5) return std::nullopt;
            return JpegHeader{ImageSize{be16(b + 3), be16(b + 1)}, orientation};
        }
        if (code == 0xE1 && length > 2 && orientation == 1) {
            std::vector<unsigned char> block(static_cast<size_t>(length - 2));
            orientation =
                exif_orientation(block.data(), file.read(pos, block.data(), block.size()));
        }
        pos += length - 2;
    }
    return std::nullopt;
}

std::optional<ImageSize> image_size(const std::filesystem::path& path, bool as_displayed) {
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
        if (h[0] == 0xFF && h[1] == 0xD8) {
            const auto header = jpeg_header(in);
            if (!header) return std::nullopt;
            // Orientations 5 to 8 turn the picture by a quarter: shown sideways.
            if (as_displayed && header->orientation >= 5)
                return ImageSize{header->size.second, header->size.first};
            return header->size;
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<ImageSize> read_image_size(const std::filesystem::path& path) {
    return image_size(path, false);
}

std::optional<ImageSize> read_display_size(const std::filesystem::path& path) {
    return image_size(path, true);
}

std::optional<std::string> image_size_problem(const std::filesystem::path& path) {
    const std::optional<ImageSize> size = read_image_size(path);
    if (!size) return std::nullopt;
    const auto [width, height] = *size;
    const std::string claim =
        "claims " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0) return claim + ", a picture with no pixels";
    if (width > MAX_PLACEABLE_SIDE || height > MAX_PLACEABLE_SIDE)
        return claim + ", more than " + std::to_string(MAX_PLACEABLE_SIDE) +
               " a side; video editors cannot place it";
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (!ec && width * height / MAX_PIXELS_PER_BYTE > static_cast<std::int64_t>(bytes))
        return claim + ", more than its " + std::to_string(bytes) +
               " bytes can hold; the file is cut short or damaged";
    return std::nullopt;
}

}  // namespace vf
