#include "timeline/timeline_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vf {

namespace {

bool start_less(const Clip& a, const Clip& b) {
    return a.start < b.start;
}
bool starts_before(const Clip& c, double t) {
    return c.start < t;
}
bool time_before(double t, const Clip& c) {
    return t < c.start;
}

bool sorted_range(std::vector<Clip>::const_iterator first, std::vector<Clip>::const_iterator last) {
    return std::is_sorted(first, last, start_less);
}

}  // namespace

TimelineModel::TimelineModel(QObject* parent) : QObject(parent) {}

void TimelineModel::set_project(Project* project) {
    project_ = project;
    if (project_)
        std::stable_sort(project_->timeline.clips.begin(), project_->timeline.clips.end(),
                         start_less);
    drop_index();
    emit projectReset();
    emit clipsChanged();
    emit matchesChanged();
}

std::vector<Clip>* TimelineModel::live_clips() const {
    return project_ ? &project_->timeline.clips : nullptr;
}

const std::vector<Clip>& TimelineModel::clips() const {
    return project_ ? project_->timeline.clips : no_clips_;
}

double TimelineModel::duration() const {
    return project_ ? project_->timeline.duration : 0.0;
}

// The index is stale when it was dropped or when the list it describes was replaced,
// reallocated or resized behind the model's back.
bool TimelineModel::index_current() const {
    const std::vector<Clip>* list = live_clips();
    return index_.valid && list && index_.list == list && index_.data == list->data() &&
           index_.size == list->size();
}

void TimelineModel::rebuild_index() const {
    // Whatever made the rebuild necessary may also have disturbed the order.
    sorted_ = false;
    index_.starts.clear();
    const std::vector<Clip>* list = live_clips();
    if (!list) {
        index_.valid = false;
        return;
    }
    index_.starts.reserve(list->size());
    for (const Clip& clip : *list) index_.starts.try_emplace(clip.id, clip.start);
    index_.list = list;
    index_.data = list->data();
    index_.size = list->size();
    index_.valid = true;
}

// After the model's own change of the list: the index entries were kept up to date,
// only the list's storage and length moved on.
void TimelineModel::adopt_list_identity() {
    const std::vector<Clip>* list = live_clips();
    index_.data = list->data();
    index_.size = list->size();
}

int TimelineModel::probe(const std::string& id) const {
    auto it = index_.starts.find(id);
    if (it == index_.starts.end()) return -1;
    const std::vector<Clip>& list = *live_clips();
    const double start = it->second;
    auto at = std::lower_bound(list.begin(), list.end(), start, starts_before);
    for (; at != list.end() && at->start == start; ++at) {
        if (at->id == id) return static_cast<int>(at - list.begin());
    }
    return -1;
}

int TimelineModel::clip_index(const std::string& id) const {
    const std::vector<Clip>* list = live_clips();
    if (!list) return -1;
    if (!index_current()) rebuild_index();
    if (int pos = probe(id); pos >= 0) return pos;
    // The entry is missing or stale when clips were edited in place without the model.
    // The position is only ever taken from the list itself, so a stale index can miss
    // but never name the wrong clip.
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].id == id) {
            rebuild_index();
            return static_cast<int>(i);
        }
    }
    return -1;
}

const Clip* TimelineModel::clip_by_id(const std::string& id) const {
    int pos = clip_index(id);
    return pos < 0 ? nullptr : &clips()[static_cast<std::size_t>(pos)];
}

const Clip* TimelineModel::clip_at(double time) const {
    const std::vector<Clip>& list = clips();
    if (list.empty()) return nullptr;
    auto after = std::upper_bound(list.begin(), list.end(), time, time_before);
    if (after == list.begin()) return nullptr;
    const Clip& clip = *std::prev(after);
    return time < clip.end ? &clip : nullptr;
}

std::pair<const Clip*, const Clip*> TimelineModel::neighbors(const std::string& id) const {
    int pos = clip_index(id);
    if (pos < 0) return {nullptr, nullptr};
    const std::vector<Clip>& list = clips();
    const auto i = static_cast<std::size_t>(pos);
    return {i > 0 ? &list[i - 1] : nullptr, i + 1 < list.size() ? &list[i + 1] : nullptr};
}

void TimelineModel::extend_duration(double end) {
    if (project_ && end > project_->timeline.duration) project_->timeline.duration = end;
}

// Puts the clip at pos, whose start just changed, where a stable sort by start would
// put it. When the other clips are in order that is a single rotation, which keeps
// edits on long timelines cheap; otherwise the whole list is sorted.
void TimelineModel::reposition(std::size_t pos) {
    std::vector<Clip>& list = *live_clips();
    const auto at = list.begin() + static_cast<std::ptrdiff_t>(pos);
    const bool rest_sorted =
        order_known() ||
        (sorted_range(list.begin(), at) && sorted_range(at + 1, list.end()) &&
         (pos == 0 || pos + 1 >= list.size() || list[pos - 1].start <= list[pos + 1].start));
    sorted_ = true;
    if (!rest_sorted) {
        std::stable_sort(list.begin(), list.end(), start_less);
        drop_index();
        return;
    }
    const double s = at->start;
    // Earlier clips with an equal start stay before it, later ones stay after it.
    auto before = std::upper_bound(list.begin(), at, s, time_before);
    auto after = std::lower_bound(at + 1, list.end(), s, starts_before);
    std::size_t target = static_cast<std::size_t>(before - list.begin()) +
                         static_cast<std::size_t>(after - (at + 1));
    if (target < pos) {
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(target), at, at + 1);
    } else if (target > pos) {
        std::rotate(at, at + 1, list.begin() + static_cast<std::ptrdiff_t>(target) + 1);
    }
}

void TimelineModel::set_clip_times(const std::string& id, double start, double end, bool silent) {
    int pos = clip_index(id);
    if (pos < 0) return;
    Clip& clip = (*live_clips())[static_cast<std::size_t>(pos)];
    // Before the clip moves: the id may be a reference into the list.
    index_.starts.insert_or_assign(id, start);
    clip.start = start;
    clip.end = end;
    reposition(static_cast<std::size_t>(pos));
    extend_duration(end);
    if (!silent) emit clipsChanged();
}

void TimelineModel::set_clip_content(const std::string& id, const std::optional<std::string>& image,
                                     std::optional<int> scene, std::optional<double> score,
                                     const std::optional<std::string>& subtitle) {
    int pos = clip_index(id);
    if (pos < 0) return;
    Clip& clip = (*live_clips())[static_cast<std::size_t>(pos)];
    if (image && *image != clip.image) {
        std::string before = std::exchange(clip.image, *image);
        emit clipImageChanged(before, clip.image);
    }
    if (scene) clip.scene = *scene;
    if (score) clip.score = *score;
    if (subtitle) clip.subtitle = *subtitle;
    emit clipsChanged();
}

void TimelineModel::insert_clip(Clip clip) {
    std::vector<Clip>* list = live_clips();
    if (!list) return;
    const double end = clip.end;
    const std::string image = clip.image;
    if (order_known() || sorted_range(list->begin(), list->end())) {
        const bool indexed = index_current();
        auto where = std::upper_bound(list->begin(), list->end(), clip.start, time_before);
        auto inserted = list->insert(where, std::move(clip));
        if (indexed) {
            index_.starts.insert_or_assign(inserted->id, inserted->start);
            adopt_list_identity();
        }
    } else {
        list->push_back(std::move(clip));
        std::stable_sort(list->begin(), list->end(), start_less);
        drop_index();
    }
    sorted_ = true;
    extend_duration(end);
    emit clipImageChanged(std::string(), image);
    emit clipsChanged();
}

std::optional<Clip> TimelineModel::remove_clip(const std::string& id) {
    int pos = clip_index(id);
    if (pos < 0) return std::nullopt;
    std::vector<Clip>& list = *live_clips();
    auto at = list.begin() + pos;
    Clip removed = std::move(*at);
    list.erase(at);
    index_.starts.erase(removed.id);
    adopt_list_identity();
    emit clipImageChanged(removed.image, std::string());
    emit clipsChanged();
    return removed;
}

void TimelineModel::notify_matches_changed(std::optional<int> subtitle_index) {
    if (subtitle_index)
        emit matchChanged(*subtitle_index);
    else
        emit matchesReset();
    emit matchesChanged();
}

void TimelineModel::notify_clips_changed() {
    drop_index();
    emit clipsReset();
    emit clipsChanged();
}

}  // namespace vf
