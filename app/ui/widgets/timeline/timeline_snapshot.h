#pragma once
// What one paint of the timeline editor needs, gathered by the canvas from its state: only
// the clips and subtitles of the visible range, the prepared waveform strip, and a way to
// ask for a clip's thumbnail. Painters read it and nothing else.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "models/project.h"
#include "timeline/timeline_scale.h"

namespace vf {

struct TimelineSnapshot {
    TimelineScale scale;
    int height = TIMELINE_MIN_HEIGHT;
    std::span<const Clip> clips;
    std::span<const Subtitle> subtitles;
    std::string_view selected_id;
    double playhead = 0.0;
    const QImage* waveform_strip = nullptr;  // none: no waveform loaded
    QString audio_name;
    std::optional<double> snap_guide;
    // The clip's thumbnail at a height, or a null pixmap; empty without an image cache.
    std::function<QPixmap(const Clip&, int height)> thumbnail;
};

}  // namespace vf
