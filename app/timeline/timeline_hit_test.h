#pragma once
// Which clip, and which part of it, lies under a point of the timeline editor.
#include <vector>

#include "models/project.h"
#include "timeline/timeline_scale.h"
#include "timeline/visible_range.h"

namespace vf {

enum class ClipZone { None, Body, LeftEdge, RightEdge };

struct ClipHit {
    int index = -1;  // position in the clip list, -1 for none
    ClipZone zone = ClipZone::None;
    explicit operator bool() const { return index >= 0; }
};

// Only points inside the IMAGE track (top and bottom included) hit a clip: the first clip
// of the range whose closed interval holds the point's time, so at a cut between two
// touching clips the earlier one wins. An edge is grabbed within EDGE_GRAB_PX of it, the
// left edge first.
ClipHit hit_clip(const std::vector<Clip>& clips, IndexRange range, const TimelineScale& scale,
                 double x, double y);

}  // namespace vf
