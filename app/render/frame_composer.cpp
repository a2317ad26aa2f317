/*
 * Turns a source image into a frame of exactly the requested size in Format_RGB32. Fill crops a
 * covering scale around the centre. Blur draws the whole picture, scaled to fit and centred, over
 * a darkened and heavily blurred fill of itself. A null or empty source gives a black frame, and a
 * missing picture gives a black frame with a centred, translated note and the clip's name.
 */
#include "render/frame_composer.h"

#include <QPainter>
#include <algorithm>

#include "i18n/i18n.h"

namespace vf::render {
namespace {

const QColor MISSING_TEXT(0x66, 0x6a, 0x76);
// The background is scaled down to this fraction of the frame and back up: a wide,
// smooth blur for the price of two small scalings.
constexpr int BLUR_DIVISOR = 24;
// Darkens the blurred copy so the picture itself stands out from it.
constexpr int BACKGROUND_SHADE_ALPHA = 90;

// The smallest size with the source's shape that covers the frame: a 1000x500 source for a
// 1920x1080 frame becomes 2160x1080.
QSize covering_size(QSize source, QSize frame) {
    return source.scaled(frame, Qt::KeepAspectRatioByExpanding);
}

QImage filled(const QImage& source, QSize frame) {
    const QImage scaled = source.scaled(covering_size(source.size(), frame), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    // Crops the centre: from 2160x1080 down to 1920x1080, 120 pixels go from each side.
    return scaled.copy((scaled.width() - frame.width()) / 2, (scaled.height() - frame.height()) / 2,
                       frame.width(), frame.height());
}

QImage blurred_background(const QImage& source, QSize frame) {
    // For a 1920x1080 frame the blur works at 80x45; the max keeps a tiny frame from producing an
    // empty image.
    const QSize small(std::max(1, frame.width() / BLUR_DIVISOR),
                      std::max(1, frame.height() / BLUR_DIVISOR));
    const QImage tiny = filled(source, small);
    // Scaling the tiny image back up smoothly spreads each pixel over about 24, which makes the
    // blur; the conversion matches the format compose_frame returns.
    QImage background = tiny.scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    QPainter painter(&background);
    painter.fillRect(background.rect(), QColor(0, 0, 0, BACKGROUND_SHADE_ALPHA));
    return background;
}

}  // namespace

std::optional<FitMode> fit_mode_from_name(std::string_view name) {
    if (name == "blur") return FitMode::Blur;
    if (name == "fill") return FitMode::Fill;
    return std::nullopt;
}

const char* fit_mode_name(FitMode mode) {
    // Any value but Blur is named fill, so each mode round-trips through fit_mode_from_name.
    return mode == FitMode::Blur ? "blur" : "fill";
}

QImage black_frame(QSize frame) {
    QImage image(frame, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

QImage compose_frame(const QImage& source, QSize frame, FitMode mode) {
    // A null or zero-sized source cannot be scaled, so a black frame takes its place.
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) return black_frame(frame);
    // A source already at the frame's size is only converted, in either mode.
    if (source.size() == frame) return source.convertToFormat(QImage::Format_RGB32);
    if (mode == FitMode::Fill) return filled(source, frame).convertToFormat(QImage::Format_RGB32);
    QImage canvas = blurred_background(source, frame);
    // The largest size with the source's shape that fits inside: a 1000x500 source in 1920x1080
    // becomes 1920x960, which leaves 60-pixel bands of background above and below.
    const QSize fitted = source.size().scaled(frame, Qt::KeepAspectRatio);
    // A source already at the fitted size is drawn without scaling.
    const QImage picture = source.size() == fitted ? source
                                                   : source.scaled(fitted, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2,
                      picture);
    return canvas;
}

QImage missing_picture_frame(QSize frame, const QString& clip_name) {
    QImage image = black_frame(frame);
    QPainter painter(&image);
    QFont font = painter.font();
    // The text height follows the frame, 45 pixels for 1080 rows, and is never under 10.
    font.setPixelSize(std::max(10, frame.height() / 24));
    painter.setFont(font);
    painter.setPen(MISSING_TEXT);
    painter.drawText(image.rect(), Qt::AlignCenter,
                     t(QStringLiteral("Image not found:")) + QLatin1Char('\n') + clip_name);
    return image;
}

}  // namespace vf::render
