#include "timeline/timeline_hit_test.h"

#include <cmath>

namespace vf {

ClipHit hit_clip(const std::vector<Clip>& clips, IndexRange range, const TimelineScale& scale,
                 double x, double y) {
    if (!IMAGE_TRACK.contains_y(y)) return {};
    const double time = scale.x_to_time(x);
    const std::size_t end = std::min(range.end, clips.size());
    for (std::size_t i = range.first; i < end; ++i) {
        const Clip& c = clips[i];
        if (!(c.start <= time && time <= c.end)) continue;
        ClipHit hit{static_cast<int>(i), ClipZone::Body};
        if (std::abs(x - scale.time_to_x(c.start)) <= EDGE_GRAB_PX)
            hit.zone = ClipZone::LeftEdge;
        else if (std::abs(x - scale.time_to_x(c.end)) <= EDGE_GRAB_PX)
            hit.zone = ClipZone::RightEdge;
        return hit;
    }
    return {};
}

}  // namespace vf
