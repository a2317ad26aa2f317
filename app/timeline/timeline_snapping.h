#pragma once
// Where a dragged clip edge lands: on the nearest magnet (a clip edge, a subtitle's start or
// end, the playhead) within MAGNET_PX, else on the nearest frame.
#include <optional>
#include <string>
#include <vector>

#include "models/project.h"
#include "timeline/visible_range.h"

namespace vf {

struct SnapContext {
    bool enabled = true;
    int fps = 30;
    double pps = 80.0;
    const std::vector<Clip>* clips = nullptr;
    IndexRange clip_range;
    const std::vector<double>* subtitle_starts = nullptr;
    // Parallel to subtitle_starts (same range); may be null.
    const std::vector<double>* subtitle_ends = nullptr;
    IndexRange subtitle_range;
    double playhead = 0.0;
};

struct SnapResult {
    double time = 0.0;
    // The magnet the time was caught by, for the guide line; none on the frame grid.
    std::optional<double> magnet;
};

// Candidates are walked in order (clip edges of the range except the excluded clips,
// subtitle starts and ends of their range, the playhead); one strictly nearer than the best so far,
// starting at the tolerance, wins, so the nearest wins and the earlier on a tie. Magnets
// are taken as they are, not rounded to frames. Never below 0.
SnapResult snap_time(double seconds, const SnapContext& context,
                     const std::vector<std::string>& excluded_ids);

}  // namespace vf
