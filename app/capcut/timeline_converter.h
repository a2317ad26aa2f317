#pragma once
// Turns the project's edited timeline (seconds) into the clips of a CapCut draft (whole
// microseconds). Timing is a pure unit conversion: nothing is estimated or padded.
#include <utility>
#include <vector>

#include "capcut/capcut_types.h"
#include "models/project.h"

namespace vf {

class TimelineConverter {
public:
    // The clips in timeline order with their resolved files, and the findings (subject
    // "Timeline"); any error there stops an export before anything is copied.
    std::pair<std::vector<ClipSpec>, ValidationReport> convert(const Project& project) const;
};

}  // namespace vf
