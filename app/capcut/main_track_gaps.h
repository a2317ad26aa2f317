#pragma once
// CapCut's magnetic main track pulls its clips to 0 and together, so a gap left in a draft
// would be closed there by moving every later image away from its narration. Into such a
// draft the export closes each gap itself by lengthening the image before it (the first
// image starts at 0 instead), which keeps every cut where the user put it. A main track
// that is not magnetic keeps gaps as they are. The export dialog says beforehand which of
// these happens, the export report afterwards, both from gap_outcome().
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"
#include "models/project.h"

namespace vf {

enum class GapOutcome {
    Lengthened,  // each gap is closed by the image before it
    Kept,        // the draft keeps the gaps (black in CapCut)
};

GapOutcome gap_outcome(bool magnetic_main_track);
// CapCut's own default, magnetic, unless the draft's configuration says otherwise.
bool main_track_is_magnetic(const Json& draft);
// The same for a draft folder; magnetic when its documents cannot be read (an export
// refuses such a template anyway).
bool draft_main_track_is_magnetic(const std::filesystem::path& draft_dir);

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
