#include "images/image_reading.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QString>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "images/image_discovery.h"
#include "platform/utf8_path.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

int round_half_even(double value) {
    return static_cast<int>(std::nearbyint(value));  // default rounding mode: ties to even
}

// Formats whose Qt reader decodes straight into the requested smaller size. Every other
// reader builds the whole image first and scales afterwards, so its full size is what
// the decode costs.
bool decodes_scaled(const QByteArray& format) {
    return format == "jpeg" || format == "jpg" || format == "svg" || format == "svgz";
}

int allocation_limit_mib(std::int64_t bytes) {
    const std::int64_t mib = std::max<std::int64_t>(1, bytes / (1024 * 1024));
    return static_cast<int>(std::min<std::int64_t>(mib, 1 << 20));
}

QImage adoptable(QImage image) {
    const auto format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format) image.convertTo(format);
    return image;
}

}  // namespace

std::optional<FileKey> file_key(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path native = platform::utf8_path(path);
    const auto status = fs::status(native, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    const auto size = fs::file_size(native, ec);
    if (ec) return std::nullopt;
    const auto mtime = fs::last_write_time(native, ec);
    if (ec) return std::nullopt;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count();
    return FileKey{path, static_cast<std::int64_t>(ns), static_cast<std::int64_t>(size)};
}

std::int64_t pixmap_bytes(const QPixmap& pixmap) {
    return static_cast<std::int64_t>(pixmap.width()) * pixmap.height() * 4;
}

std::int64_t image_bytes(const QImage& image) {
    return static_cast<std::int64_t>(image.width()) * image.height() * 4;
}

bool is_video(const std::string& path) {
    return is_video_extension(file_extension(path));
}

QSize fit_size(int width, int height, int max_width, int max_height) {
    if (width <= 0 || height <= 0) return QSize(width, height);
    double scale = 1.0;
    if (max_width > 0) scale = std::min(scale, static_cast<double>(max_width) / width);
    if (max_height > 0) scale = std::min(scale, static_cast<double>(max_height) / height);
    return QSize(std::max(1, round_half_even(width * scale)),
                 std::max(1, round_half_even(height * scale)));
}

QImage fit_image(const QImage& image, int max_width, int max_height) {
    if (image.isNull()) return image;
    const QSize fitted = fit_size(image.width(), image.height(), max_width, max_height);
    if (fitted == image.size()) return image;
    return image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage read_image(const std::string& path, int max_width, int max_height,
                  std::int64_t decode_limit) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocation_limit_mib(decode_limit));
    const QSize stored = reader.size();
    if (stored.isValid() && stored.width() > 0 && stored.height() > 0) {
        const QSize fitted = fit_size(stored.width(), stored.height(), max_width, max_height);
        const QSize decoded = decodes_scaled(reader.format()) ? fitted : stored;
        // Refused before the decoder allocates: a 30,000-pixel-square PNG would need
        // 3.6 GB on its way to a 1920-pixel preview.
        if (static_cast<std::int64_t>(decoded.width()) * decoded.height() * 4 > decode_limit)
            return {};
        if (fitted != stored) reader.setScaledSize(fitted);
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return adoptable(fit_image(image, max_width, max_height));
}

}  // namespace vf
