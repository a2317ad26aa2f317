/*
 * Finds where the scene buttons move the playhead with binary searches over the model's clips, so
 * both functions need the clips sorted by start time.
 */
#include "ui/widgets/preview_navigation.h"

#include <algorithm>

#include "timeline/timeline_model.h"

namespace vf {

std::optional<double> next_scene_start(const TimelineModel& model, double position) {
    const auto& clips = model.clips();
    // With clip starts 0, 5 and 10 and the playhead at 5.0, the key is 5.001, so the answer is 10
    // rather than the clip already under the playhead.
    const auto next = std::upper_bound(clips.begin(), clips.end(), position + 0.001,
                                       [](double t, const Clip& clip) { return t < clip.start; });
    if (next == clips.end()) return std::nullopt;
    return next->start;
}

double previous_scene_start(const TimelineModel& model, double position) {
    const auto& clips = model.clips();
    // With starts 0, 5 and 10 and the playhead at 5.02, the key is 4.97 and lands on the clip at
    // 5, so its predecessor at 0 is returned.
    const auto after = std::lower_bound(clips.begin(), clips.end(), position - 0.05,
                                        [](const Clip& clip, double t) { return clip.start < t; });
    if (after == clips.begin()) return 0.0;
    return std::prev(after)->start;
}

}  // namespace vf
