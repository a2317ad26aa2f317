/*
 * Builds and paints the AUDIO track's waveform. WaveformStrip::get keeps one image keyed by the
 * waveform pointer, zoom, offset and size, and redraws it only when the key differs or after
 * drop(). draw reduces the peaks to one value per pixel column through waveform_columns and writes
 * vertical runs straight into the image. paint_audio draws the centre line, then the strip from
 * the snapshot, or the audio name when there is no strip.
 */
#include <algorithm>
#include <cmath>

#include "ui/widgets/timeline/timeline_painters.h"

namespace vf {

namespace {

const QColor CENTRE_LINE("#2f5c46");
const QColor WAVE("#4fa377");
const QColor AUDIO_NAME("#8a8d99");
// Columns at or below this are silence and draw nothing.
constexpr float SILENCE = 0.002f;

}  // namespace

const QImage* WaveformStrip::get(const WaveformResult* waveform, double pps, double offset,
                                 int width, int height) {
    // The cache is left untouched when there is no strip to give.
    if (!waveform || width <= 0 || height <= 0) return nullptr;
    const Key key{waveform, pps, offset, width, height};
    if (!valid_ || !(key == key_)) {
        key_ = key;
        // The image is reallocated only when its size changes. Otherwise draw clears and reuses
        // it.
        if (image_.width() != width || image_.height() != height)
            image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        draw(*waveform);
        valid_ = true;
    }
    return &image_;
}

// Pixels are written straight into the image: a few thousand short vertical lines through
// QPainter would cost more than the whole rest of a paint.
void WaveformStrip::draw(const WaveformResult& waveform) {
    image_.fill(Qt::transparent);
    const int width = image_.width();
    const int height = image_.height();
    waveform_columns(waveform.peaks, waveform.peaks_per_second, key_.offset, key_.pps, width,
                     columns_);
    const double mid = height / 2.0;
    // The 6 px leave 3 px top and bottom at full level. Example: height 50 gives mid 25 and half
    // 22, so a value of 0.5 gives extent 11 and fills rows 14 to 36.
    const double half = (height - 6) / 2.0;
    const QRgb color = WAVE.rgba();
    for (int x = 0; x < width; ++x) {
        const float value = columns_[static_cast<std::size_t>(x)];
        // Written as a negation so NaN columns are skipped as well.
        if (!(value > SILENCE)) continue;
        // At least one pixel each way, so any column above silence shows a short line.
        const double extent = std::max(1.0, value * half);
        const int y0 = std::max(0, static_cast<int>(mid - extent));
        const int y1 = std::min(height - 1, static_cast<int>(mid + extent));
        // This format holds one 32-bit QRgb per pixel, so a scan line can be indexed by x.
        for (int y = y0; y <= y1; ++y) reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = color;
    }
}

void paint_audio(QPainter& painter, const TimelineSnapshot& s) {
    const int middle = AUDIO_TRACK.top + AUDIO_TRACK.height / 2;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(CENTRE_LINE);
    painter.drawLine(LABEL_W, middle, s.scale.width(), middle);
    // A strip, when present, is shown instead of the audio name.
    if (s.waveform_strip) {
        painter.drawImage(QPoint(LABEL_W, AUDIO_TRACK.top), *s.waveform_strip);
    } else if (!s.audio_name.isEmpty()) {
        painter.setPen(AUDIO_NAME);
        painter.drawText(QPointF(LABEL_W + 8, middle - 4), s.audio_name);
    }
}

}  // namespace vf
