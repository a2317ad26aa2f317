#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "ui/widgets/timeline/timeline_painters.h"

namespace vf {

namespace {

const QColor OUTLINE("#14151a");
const QColor SELECTED_OUTLINE("#78b3ff");
const QColor NAME_TEXT("#f0f1f5");
const QColor DETAIL_TEXT("#c3c6d1");
const QColor GAP_HATCH("#d9534f");
constexpr int BOX_H = IMAGE_TRACK_H - 4;
constexpr int THUMB_H = IMAGE_TRACK_H - 10;
// Wider boxes get a thumbnail and text.
constexpr double DETAIL_MIN_W = 46;
// Below this width a box is a plain fill: its rounded outline would cover it entirely.
constexpr double PLAIN_MAX_W = 4;

QString detail_line(const Clip& clip) {
    return QStringLiteral("S%1  %2%")
        .arg(clip.scene)
        .arg(static_cast<long long>(round_decimals(clip.score, 0)));
}

void paint_details(QPainter& painter, const TimelineSnapshot& s, const Clip& clip, double x1,
                   double x2, double w) {
    const int top = IMAGE_TRACK.top;
    double text_x = x1 + 6;
    if (s.thumbnail) {
        const QPixmap thumb = s.thumbnail(clip, THUMB_H);
        if (!thumb.isNull()) {
            painter.save();
            painter.setClipRect(QRectF(x1 + 1, top + 3, w - 2, BOX_H - 2));
            painter.drawPixmap(QPointF(x1 + 3, top + 5), thumb);
            painter.restore();
            text_x = x1 + std::min<double>(thumb.width(), w - 6) + 8;
        }
    }
    const double space = x2 - text_x - 4;
    if (space <= 20) return;
    const QFontMetrics metrics(painter.font());
    const int room = static_cast<int>(space);
    painter.setPen(NAME_TEXT);
    painter.drawText(QPointF(text_x, top + 2 + metrics.ascent() + 4),
                     metrics.elidedText(QString::fromStdString(clip.image), Qt::ElideRight, room));
    painter.setPen(DETAIL_TEXT);
    painter.drawText(QPointF(text_x, top + 54),
                     metrics.elidedText(detail_line(clip), Qt::ElideRight, room));
}

// A gap on the image track (before the first clip too) shows nothing in the preview and
// the export dialog says what the export makes of it: it is hatched so that it never
// looks like a clip or like empty track.
void paint_gaps(QPainter& painter, const TimelineSnapshot& s) {
    const int top = IMAGE_TRACK.top;
    for (std::size_t i = 0; i < s.clips.size(); ++i) {
        const double gap_start = i == 0 ? 0.0 : s.clips[i - 1].end;
        const double gap_end = s.clips[i].start;
        if (gap_end - gap_start <= TIME_TOLERANCE) continue;
        const double x1 = std::max<double>(LABEL_W, s.scale.time_to_x(gap_start));
        const double x2 = std::min<double>(s.scale.width(), s.scale.time_to_x(gap_end));
        if (x2 <= x1) continue;
        const QRectF box(x1, top + 2, std::max(1.0, x2 - x1), BOX_H);
        painter.fillRect(box, QBrush(GAP_HATCH, Qt::BDiagPattern));
        painter.setPen(QPen(GAP_HATCH, 1, Qt::DotLine));
        painter.drawRect(box);
    }
}

}  // namespace

// Boxes only a few pixels wide are drawn as plain fills, and of the many that fall into
// one pixel column at a fitted zoom only the last is drawn, as it would cover the others:
// this keeps a 20,000-clip overview as cheap as a close-up.
void paint_clips(QPainter& painter, const TimelineSnapshot& s) {
    const TimelineScale& scale = s.scale;
    const int top = IMAGE_TRACK.top;
    struct Plain {
        int column = 0, width = 0;
        QColor color;
    } plain;
    bool pending = false;
    auto flush = [&] {
        if (pending) painter.fillRect(plain.column, top + 2, plain.width, BOX_H, plain.color);
        pending = false;
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    paint_gaps(painter, s);
    for (const Clip& clip : s.clips) {
        double x1 = scale.time_to_x(clip.start);
        const double x2 = scale.time_to_x(clip.end);
        if (x2 < LABEL_W || x1 > scale.width()) continue;
        x1 = std::max(x1, LABEL_W - 2.0);
        const double w = std::max(2.0, x2 - x1);
        const bool selected = !s.selected_id.empty() && clip.id == s.selected_id;
        if (w < PLAIN_MAX_W && !selected) {
            const int column = static_cast<int>(std::floor(x1));
            if (pending && column != plain.column) flush();
            plain = {column, static_cast<int>(std::ceil(w)), scene_color(clip.scene, false)};
            pending = true;
            continue;
        }
        flush();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(selected ? SELECTED_OUTLINE : OUTLINE, 1.5));
        painter.setBrush(scene_color(clip.scene, selected));
        painter.drawRoundedRect(QRectF(x1, top + 2, w, BOX_H), 3, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (w > DETAIL_MIN_W) paint_details(painter, s, clip, x1, x2, w);
    }
    flush();
    painter.setBrush(Qt::NoBrush);
}

}  // namespace vf
