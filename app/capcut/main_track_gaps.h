#pragma once
// CapCut's magnetic main track pulls its clips to 0 and together, so a gap left in a draft
// would be closed there by moving every later image away from its narration. The export
// closes each gap itself by lengthening the image before it (the first image starts at 0
// instead), which keeps every cut where the user put it; the export dialog and the export
// report name the images that grow.
#include <cstdint>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"

namespace vf {

struct GapClosure {
    std::int64_t start_us = 0;
    std::int64_t length_us = 0;
    // The image that grows over the gap.
    std::string lengthened;
    bool operator==(const GapClosure&) const = default;
};

// The gaps between clips sorted by start, in order, and how each is closed.
std::vector<GapClosure> plan_gap_closures(const std::vector<ClipSpec>& clips);
// The clips with every gap closed as planned.
std::vector<ClipSpec> close_gaps(std::vector<ClipSpec> clips);
// "4.png", "4.png, 7.png" or "4.png, 7.png, 9.png and 2 more": the images that grow, each
// named once, at most `shown` of them.
std::string lengthened_names(const std::vector<GapClosure>& gaps, std::size_t shown = 3);

}  // namespace vf
