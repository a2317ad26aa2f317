#pragma once
// Pixel size of a still image from its header bytes, without decoding it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace vf {

using ImageSize = std::pair<std::int64_t, std::int64_t>;  // width, height

// PNG, GIF, BMP, WebP (lossy, lossless, extended) and JPEG (any frame marker). Nothing
// when the file cannot be read, is too short, is of another format or its header is cut
// short. Never throws.
std::optional<ImageSize> read_image_size(const std::filesystem::path& path);

}  // namespace vf
