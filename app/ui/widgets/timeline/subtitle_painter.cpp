#include <QFontMetrics>
#include <algorithm>

#include "ui/widgets/timeline/timeline_painters.h"

namespace vf {

namespace {

const QColor SUBTITLE_FILL("#31445f");
const QColor SUBTITLE_TEXT("#c9d4e6");
constexpr double MIN_TEXT_W = 30;

}  // namespace

// Blocks too narrow for text are merged into one fill while they overlap, which covers the
// same pixels: at the fitted zoom of a long project thousands of them share a few pixels.
void paint_subtitles(QPainter& painter, const TimelineSnapshot& s) {
    const TimelineScale& scale = s.scale;
    const int top = SUBTITLE_TRACK.top;
    const QFontMetrics metrics(painter.font());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(SUBTITLE_TEXT);
    double run_x1 = 0, run_x2 = 0;
    bool run = false;
    auto flush = [&] {
        if (run) painter.fillRect(QRectF(run_x1, top + 2, run_x2 - run_x1, 22), SUBTITLE_FILL);
        run = false;
    };
    for (const Subtitle& sub : s.subtitles) {
        const double x1 = std::max(scale.time_to_x(sub.start), LABEL_W - 2.0);
        const double x2 = scale.time_to_x(sub.end);
        if (x2 < LABEL_W || x1 > scale.width()) continue;
        const double w = std::max(2.0, x2 - x1);
        if (w > MIN_TEXT_W) {
            flush();
            painter.fillRect(QRectF(x1, top + 2, w - 1, 22), SUBTITLE_FILL);
            const QString text = metrics.elidedText(QString::fromStdString(sub.text),
                                                    Qt::ElideRight, static_cast<int>(w - 8));
            painter.drawText(QRectF(x1 + 4, top, w - 8, SUBTITLE_TRACK_H),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
            continue;
        }
        if (run && x1 < run_x2) {
            run_x2 = std::max(run_x2, x1 + w - 1);
            continue;
        }
        flush();
        run = true;
        run_x1 = x1;
        run_x2 = x1 + w - 1;
    }
    flush();
}

}  // namespace vf
