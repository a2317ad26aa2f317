#pragma once
// Where the preview's scene buttons take the playhead.
#include <optional>

namespace vf {

class TimelineModel;

// The start of the next clip beginning more than 1 ms after the position; none at the
// last clip.
std::optional<double> next_scene_start(const TimelineModel& model, double position);
// The start of the last clip beginning more than 50 ms before the position (so a second
// press right after a jump goes one scene further back); 0 when there is none.
double previous_scene_start(const TimelineModel& model, double position);

}  // namespace vf
