#pragma once
// Pixel size of a still image from its header bytes, without decoding it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vf {

// Real files hold a few dozen markers before the frame header; a file of endless
// markers is not a picture a user meant to show.
inline constexpr int MAX_JPEG_MARKERS = 4096;

using ImageSize = std::pair<std::int64_t, std::int64_t>;  // width, height

// The longest side video editors place; a larger still asks for a canvas they refuse.
inline constexpr std::int64_t MAX_PLACEABLE_SIDE = 16384;
// No still format packs more pixels than this into one byte of its file; a header
// claiming more speaks for a cut or forged file.
inline constexpr std::int64_t MAX_PIXELS_PER_BYTE = 20000;

// PNG, GIF, BMP, WebP (lossy, lossless, extended) and JPEG (any frame marker). Nothing
// when the file cannot be read, is too short, is of another format or its header is cut
// short, or when a JPEG holds more than MAX_JPEG_MARKERS markers before its frame
// header. Never throws.
std::optional<ImageSize> read_image_size(const std::filesystem::path& path);

// The size as the picture is shown: a JPEG whose EXIF orientation turns it by a quarter
// gives its sides swapped. Other formats as read_image_size.
std::optional<ImageSize> read_display_size(const std::filesystem::path& path);

// Why the still cannot be placed, as words following its name ("claims 60000x60000
// pixels, more than 16384 a side"): a side over MAX_PLACEABLE_SIDE or of no pixels, or
// more pixels than its bytes can hold. Nothing when the size is fine or unreadable.
std::optional<std::string> image_size_problem(const std::filesystem::path& path);

}  // namespace vf
