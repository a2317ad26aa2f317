#include "timeline/timeline_snapping.h"

#include <algorithm>
#include <cmath>

#include "timeline/timeline_scale.h"
#include "utils/time_format.h"

namespace vf {

namespace {

struct Nearest {
    double target;
    double best_distance;
    std::optional<double> magnet;

    void offer(double candidate) {
        const double d = std::abs(candidate - target);
        if (d < best_distance) {
            best_distance = d;
            magnet = candidate;
        }
    }
};

}  // namespace

SnapResult snap_time(double seconds, const SnapContext& context,
                     const std::vector<std::string>& excluded_ids) {
    if (!context.enabled) return {std::max(0.0, seconds), std::nullopt};
    Nearest nearest{seconds, MAGNET_PX / context.pps, std::nullopt};
    if (context.clips) {
        const std::size_t end = std::min(context.clip_range.end, context.clips->size());
        for (std::size_t i = context.clip_range.first; i < end; ++i) {
            const Clip& c = (*context.clips)[i];
            if (std::find(excluded_ids.begin(), excluded_ids.end(), c.id) != excluded_ids.end())
                continue;
            nearest.offer(c.start);
            nearest.offer(c.end);
        }
    }
    if (context.subtitle_starts) {
        const std::size_t end =
            std::min(context.subtitle_range.end, context.subtitle_starts->size());
        const std::vector<double>* ends = context.subtitle_ends;
        for (std::size_t i = context.subtitle_range.first; i < end; ++i) {
            nearest.offer((*context.subtitle_starts)[i]);
            if (ends && i < ends->size()) nearest.offer((*ends)[i]);
        }
    }
    nearest.offer(context.playhead);
    if (nearest.magnet) {
        const double time = std::max(0.0, *nearest.magnet);
        return {time, time};
    }
    // A missing frame rate would put every time on frame 0; it counts as 30 as elsewhere.
    const int fps = context.fps > 0 ? context.fps : 30;
    return {std::max(0.0, snap_to_frame(seconds, fps)), std::nullopt};
}

}  // namespace vf
