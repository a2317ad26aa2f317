#pragma once
// Painters of the timeline editor: each draws one layer of a snapshot into a QPainter and
// knows nothing of widgets or events. paint_timeline draws every layer in order.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <vector>

#include "audio/waveform_loader.h"
#include "ui/widgets/timeline/timeline_snapshot.h"

namespace vf {

// The fill of a scene's clips: neighbouring scene numbers get well-separated hues.
QColor scene_color(int scene, bool selected);

void paint_timeline(QPainter& painter, const TimelineSnapshot& snapshot);

void paint_ruler(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_track_backgrounds(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_clips(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_subtitles(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_audio(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_track_labels(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_playhead(QPainter& painter, const TimelineSnapshot& snapshot);
void paint_snap_guide(QPainter& painter, const TimelineSnapshot& snapshot);

// The AUDIO track's waveform for the current view: one line per pixel column, as wide as
// the track area. Drawn once per view and reused while only the playhead moves.
class WaveformStrip {
public:
    // The strip for this view, redrawn only when the waveform, zoom, offset or size
    // changed; null without a waveform or without room.
    const QImage* get(const WaveformResult* waveform, double pps, double offset, int width,
                      int height);
    void drop() { valid_ = false; }

private:
    struct Key {
        const WaveformResult* waveform;
        double pps, offset;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    void draw(const WaveformResult& waveform);

    bool valid_ = false;
    Key key_{};
    QImage image_;
    std::vector<float> columns_;
};

}  // namespace vf
