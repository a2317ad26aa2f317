#pragma once
// Reading scene images at the size they are shown: the decoder is asked for the fitted
// size where the format allows it, and a file whose decode would need more memory than
// the caller allows is refused before anything is allocated.
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vf {

// An existing file as it is now: a file that changes gets a new key, so it is decoded
// afresh and an earlier failure no longer counts.
struct FileKey {
    std::string path;
    std::int64_t mtime_ns = 0;
    std::int64_t size = 0;

    auto operator<=>(const FileKey&) const = default;
};

// Absent when the path does not name a regular file that can be examined.
std::optional<FileKey> file_key(const std::string& path);

// Four bytes per pixel, whatever the pixmap's real depth, so budgets mean the same on
// every platform.
std::int64_t pixmap_bytes(const QPixmap& pixmap);
std::int64_t image_bytes(const QImage& image);

// By extension, lower-cased: ".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4", ".wmv", ".webm".
bool is_video(const std::string& path);

// The largest size within the bounds with the same aspect ratio, never enlarged; a
// non-positive bound does not limit. Halves round to even.
QSize fit_size(int width, int height, int max_width, int max_height);

// The decode memory a reader is allowed by default (Qt's own default ceiling).
inline constexpr std::int64_t DEFAULT_DECODE_LIMIT_BYTES = 256LL * 1024 * 1024;

// The image scaled down to fit (orientation tag applied), converted to a format a
// pixmap adopts without copying; a null image when the file cannot be decoded or its
// decode would need more than decode_limit bytes.
QImage read_image(const std::string& path, int max_width, int max_height,
                  std::int64_t decode_limit = DEFAULT_DECODE_LIMIT_BYTES);

// Smooth downscale to fit the bounds (aspect kept); images already inside are returned
// as they are.
QImage fit_image(const QImage& image, int max_width, int max_height);

}  // namespace vf
