/*
 * Draws the timeline editor from a snapshot, with no widget state. paint_timeline calls the layer
 * painters back to front: background, ruler, track fills, clips, subtitles, audio, labels, snap
 * guide, then playhead, so each later layer covers the earlier ones. The painters share only the
 * painter and the snapshot. The ruler, labels and snap guide switch antialiasing off and leave it
 * off, while the playhead saves and restores the painter state.
 */
#include "ui/widgets/timeline/timeline_painters.h"

#include <QFontMetrics>
#include <QPolygonF>
#include <cmath>

#include "i18n/i18n.h"
#include "utils/time_format.h"

namespace vf {

namespace {

const QColor BACKGROUND("#1a1b1f");
const QColor PANEL("#232429");
const QColor BORDER("#3a3c46");
const QColor MAJOR_TICK("#5a5e6d");
const QColor RULER_TEXT("#9a9dab");
const QColor TRACK_FILL("#212227");
const QColor LABEL_TEXT("#8a8d99");
const QColor PLAYHEAD("#ff5050");
const QColor SNAP_GUIDE("#ffd166");

}  // namespace

QColor scene_color(int scene, bool selected) {
    // The hue steps by 47 degrees per scene and is folded into 0–359 even for negative numbers.
    // Example: scene 1 gives 47, scene 2 gives 94, scene −1 gives 313. A selected clip gets value
    // 150 instead of 105.
    const int hue = ((scene * 47) % 360 + 360) % 360;
    return QColor::fromHsv(hue, 120, selected ? 150 : 105);
}

void paint_timeline(QPainter& painter, const TimelineSnapshot& snapshot) {
    painter.fillRect(0, 0, snapshot.scale.width(), snapshot.height, BACKGROUND);
    paint_ruler(painter, snapshot);
    paint_track_backgrounds(painter, snapshot);
    paint_clips(painter, snapshot);
    paint_subtitles(painter, snapshot);
    paint_audio(painter, snapshot);
    // Labels come after the tracks so the label column covers whatever is scrolled under it.
    paint_track_labels(painter, snapshot);
    paint_snap_guide(painter, snapshot);
    // The playhead is drawn last, above every other layer.
    paint_playhead(painter, snapshot);
}

void paint_ruler(QPainter& painter, const TimelineSnapshot& s) {
    const TimelineScale& scale = s.scale;
    const int width = scale.width();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, 0, width, RULER_H, PANEL);
    painter.setPen(BORDER);
    painter.drawLine(0, RULER_H - 1, width, RULER_H - 1);

    const double step = ruler_step(scale.pps());
    // Each major step has five minor ticks. The loop starts at the minor tick at or before the
    // offset and runs one minor tick past the visible end, so the tick at the right edge is drawn.
    const double minor = step / 5.0;
    const double last = scale.offset() + scale.visible_seconds() + minor;
    const int ascent = QFontMetrics(painter.font()).ascent();
    // Centres the font's ascent in the ruler height.
    const int baseline = RULER_H - 1 - (RULER_H - ascent) / 2;
    for (auto index = static_cast<long long>(std::floor(scale.offset() / minor));; ++index) {
        // Each tick time is index × minor rather than a running sum, so error does not build up
        // along the ruler.
        const double time = static_cast<double>(index) * minor;
        if (time > last) break;
        const double x = scale.time_to_x(time);
        // Ticks under the label column are skipped, and the loop goes on to the visible ones.
        if (x < LABEL_W) continue;
        const double in_steps = time / step;
        // A tick is major when time/step is within 1e-6 of a whole number, which absorbs float
        // error. Example: step 10, minor 2: time 10 gives 1.0 (major), time 12 gives 1.2 (minor).
        if (std::abs(in_steps - std::round(in_steps)) < 1e-6) {
            painter.setPen(MAJOR_TICK);
            painter.drawLine(QPointF(x, 8), QPointF(x, RULER_H - 1));
            painter.setPen(RULER_TEXT);
            painter.drawText(QPointF(x + 3, baseline),
                             QString::fromStdString(format_ruler_time(time)));
        } else {
            painter.setPen(BORDER);
            painter.drawLine(QPointF(x, 19), QPointF(x, RULER_H - 1));
        }
    }
}

void paint_track_backgrounds(QPainter& painter, const TimelineSnapshot& s) {
    const int w = s.scale.width() - LABEL_W;
    for (const TrackBand& band : {IMAGE_TRACK, SUBTITLE_TRACK, AUDIO_TRACK})
        painter.fillRect(LABEL_W, band.top, w, band.height, TRACK_FILL);
}

void paint_track_labels(QPainter& painter, const TimelineSnapshot& s) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, RULER_H, LABEL_W, s.height - RULER_H, PANEL);
    painter.setPen(BORDER);
    painter.drawLine(LABEL_W - 1, 0, LABEL_W - 1, s.height);
    painter.setPen(LABEL_TEXT);
    const struct {
        TrackBand band;
        const char* name;
    } labels[] = {{IMAGE_TRACK, "IMAGE"}, {SUBTITLE_TRACK, "SUBTITLE"}, {AUDIO_TRACK, "AUDIO"}};
    for (const auto& label : labels)
        painter.drawText(QRect(0, label.band.top, 78, label.band.height),
                         Qt::AlignRight | Qt::AlignVCenter, t(QString(label.name)));
}

void paint_playhead(QPainter& painter, const TimelineSnapshot& s) {
    const double x = s.scale.time_to_x(s.playhead);
    // The 8 px slack on each side keeps the 10 px wide head partly drawn when the playhead sits
    // just past either edge.
    if (x < LABEL_W - 8 || x > s.scale.width() + 8) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(PLAYHEAD, 1.5));
    painter.drawLine(QPointF(x, 18), QPointF(x, s.height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(PLAYHEAD);
    const QPointF triangle[] = {{x - 5, 18}, {x + 5, 18}, {x, 26}};
    painter.drawPolygon(triangle, 3);
    painter.restore();
}

// A thin line across the tracks where a dragged edge is held by a magnet, so the user sees
// what it snapped to.
void paint_snap_guide(QPainter& painter, const TimelineSnapshot& s) {
    // Nothing is drawn unless a snap time is set, or when it falls outside the track area.
    if (!s.snap_guide) return;
    const double x = s.scale.time_to_x(*s.snap_guide);
    if (x < LABEL_W || x > s.scale.width()) return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(SNAP_GUIDE, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, RULER_H), QPointF(x, s.height));
}

}  // namespace vf
