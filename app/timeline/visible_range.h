#pragma once
// Which clips and subtitles a view has to look at: a binary search over cached start
// lists, so a paint, a hit test or a snap on 20,000 clips touches only the few on screen.
#include <cstddef>
#include <vector>

#include "models/project.h"

namespace vf {

// Positions [first, end) of a sorted list.
struct IndexRange {
    std::size_t first = 0;
    std::size_t end = 0;
    bool empty() const { return first >= end; }
    std::size_t size() const { return empty() ? 0 : end - first; }
    bool operator==(const IndexRange&) const = default;
};

// Items whose start lies in the view, plus the one starting before the left edge (it may
// reach into the view) and the first one starting at or after the right edge.
IndexRange visible_range(const std::vector<double>& starts, double offset, double visible);

// The starts of a clip list and the visible range over them, both cached. The start list
// is rebuilt when dropped or when the clip list is another list or has another length;
// the range is recomputed when the offset, zoom or width changes.
class ClipRangeCache {
public:
    void drop() { starts_valid_ = false; }
    const std::vector<double>& starts(const std::vector<Clip>& clips);
    IndexRange range(const std::vector<Clip>& clips, double offset, double pps, int width,
                     double visible);

private:
    struct Key {
        double offset, pps;
        int width;
        bool operator==(const Key&) const = default;
    };

    bool starts_valid_ = false;
    const std::vector<Clip>* list_ = nullptr;
    std::size_t size_ = 0;
    std::vector<double> starts_;
    bool range_valid_ = false;
    Key key_{};
    IndexRange range_;
};

}  // namespace vf
