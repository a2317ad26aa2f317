#include "timeline/visible_range.h"

#include <algorithm>

namespace vf {

IndexRange visible_range(const std::vector<double>& starts, double offset, double visible) {
    const auto upper = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto lower = std::lower_bound(starts.begin(), starts.end(), offset + visible);
    IndexRange r;
    const std::size_t up = static_cast<std::size_t>(upper - starts.begin());
    r.first = up > 0 ? up - 1 : 0;
    r.end = std::min(starts.size(), static_cast<std::size_t>(lower - starts.begin()) + 1);
    return r;
}

const std::vector<double>& ClipRangeCache::starts(const std::vector<Clip>& clips) {
    if (!starts_valid_ || list_ != &clips || size_ != clips.size()) {
        starts_.resize(clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) starts_[i] = clips[i].start;
        list_ = &clips;
        size_ = clips.size();
        starts_valid_ = true;
        range_valid_ = false;
    }
    return starts_;
}

IndexRange ClipRangeCache::range(const std::vector<Clip>& clips, double offset, double pps,
                                 int width, double visible) {
    const std::vector<double>& s = starts(clips);
    const Key key{offset, pps, width};
    if (!range_valid_ || !(key == key_)) {
        range_ = visible_range(s, offset, visible);
        key_ = key;
        range_valid_ = true;
    }
    return range_;
}

}  // namespace vf
