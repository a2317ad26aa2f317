/*
 * Keeps a project's Statistics current through counters that edit reports adjust, rather than a
 * full scan. reset binds the project, builds the image index and counts missing pictures, clips
 * and matches from scratch; clip_image_changed and match_changed then adjust the counts, and
 * current assembles the figures. Clip names are counted per name, and each name's file is counted
 * by the number of used names resolving to it; a file crossing between zero and one moves all its
 * names out of or into the unused set. counted_ runs parallel to the project's match list and
 * remembers what each position added, so a changed record can be taken back out exactly.
 */
#include "models/statistics_tracker.h"

#include <unordered_set>

#include "images/image_discovery.h"

namespace vf {

StatisticsTracker::StatisticsTracker() = default;
StatisticsTracker::~StatisticsTracker() = default;

void StatisticsTracker::reset(const Project* project) {
    project_ = project;
    // The index is built only here; recount_clips and count_missing reuse it, so a new set of
    // images needs reset.
    index_ = project_ && !project_->images.empty() ? image_index(project_->images) : nullptr;
    // These read index_, so they must run after it is set.
    count_missing();
    recount_clips();
    recount_matches();
}

void StatisticsTracker::recount_clips() {
    names_.clear();
    shown_paths_.clear();
    names_of_path_.clear();
    unused_.clear();
    if (!project_) return;
    for (const auto& [name, path] : project_->images) {
        // Every project image starts unused until some clip shows its file.
        names_of_path_[path].push_back(name);
        unused_.insert(name);
    }
    for (const Clip& clip : project_->timeline.clips) use_name(clip.image);
}

void StatisticsTracker::recount_matches() {
    counted_.clear();
    scene_matches_.clear();
    score_total_ = ExactSum();
    scored_ = 0;
    if (!project_) return;
    // One empty slot per record position; count_match_at fills those that count.
    counted_.resize(project_->matches.size());
    for (std::size_t i = 0; i < counted_.size(); ++i) count_match_at(i);
}

void StatisticsTracker::count_missing() {
    missing_.clear();
    if (!project_) return;
    std::unordered_set<std::string> checked;
    std::set<std::string> missing;
    for (const Scene& scene : project_->scenes) {
        if (scene.image.empty() || !checked.insert(scene.image).second) continue;
        if (!index_ || !index_->resolve(scene.image)) missing.insert(scene.image);
    }
    missing_.assign(missing.begin(), missing.end());
}

void StatisticsTracker::clip_image_changed(const std::string& before, const std::string& after) {
    if (!project_ || before == after) return;
    // The new name first: a name that stays shown never passes through zero.
    use_name(after);
    release_name(before);
}

void StatisticsTracker::use_name(const std::string& name) {
    if (name.empty()) return;
    NameUse& use = names_[name];
    // Only the first clip with a name resolves it; two clips showing "a.png" give clips 2 and one
    // path count.
    if (use.clips++ > 0) return;
    // The path is stored so release_name removes exactly what was added here.
    use.path = index_ ? index_->resolve(name) : std::nullopt;
    if (use.path) show_path(*use.path, +1);
}

void StatisticsTracker::release_name(const std::string& name) {
    const auto it = names_.find(name);
    // A name that was never used is ignored, so counts cannot go below zero.
    if (name.empty() || it == names_.end()) return;
    if (--it->second.clips > 0) return;
    if (it->second.path) show_path(*it->second.path, -1);
    // Removed at zero, so the map's size is the number of used names.
    names_.erase(it);
}

void StatisticsTracker::show_path(const std::string& path, int delta) {
    // Counts names, not clips: two used names resolving to one file give 2, and releasing either
    // keeps the file shown.
    int& shown = shown_paths_[path];
    const bool was_shown = shown > 0;
    shown += delta;
    // Only a change between shown and not shown touches the unused set.
    if (was_shown == (shown > 0)) return;
    const auto names = names_of_path_.find(path);
    if (shown <= 0) shown_paths_.erase(path);
    if (names == names_of_path_.end()) return;
    for (const std::string& name : names->second) {
        if (was_shown)
            unused_.insert(name);
        else
            unused_.erase(name);
    }
}

void StatisticsTracker::match_changed(int subtitle_index) {
    if (!project_) return;
    // Records only change in place; a list that grew or shrank is counted again.
    if (counted_.size() != project_->matches.size()) {
        recount_matches();
        return;
    }
    // Every position with that subtitle index is redone, since records may share it.
    for (std::size_t i = 0; i < counted_.size(); ++i) {
        if (project_->matches[i].subtitle_index != subtitle_index) continue;
        // The old contribution is taken out before the record's current state is added.
        uncount_match_at(i);
        count_match_at(i);
    }
}

void StatisticsTracker::count_match_at(std::size_t position) {
    const MatchResult& match = project_->matches[position];
    if (!counts_as_matched(match)) return;
    // The scene and score are kept as counted, because the record may change before it is
    // uncounted.
    counted_[position] = Counted{*match.scene_number, match.score};
    // A scene stays matched while any counted record names it.
    ++scene_matches_[*match.scene_number];
    score_total_.add(match.score);
    ++scored_;
}

void StatisticsTracker::uncount_match_at(std::size_t position) {
    std::optional<Counted>& counted = counted_[position];
    if (!counted) return;
    const auto scene = scene_matches_.find(counted->scene);
    // Erased at zero, so the map's size is the number of matched scenes.
    if (scene != scene_matches_.end() && --scene->second <= 0) scene_matches_.erase(scene);
    score_total_.remove(counted->score);
    --scored_;
    counted.reset();
}

Statistics StatisticsTracker::current() const {
    Statistics stats;
    if (!project_) return stats;
    stats.scene_count = static_cast<int>(project_->scenes.size());
    stats.subtitle_count = static_cast<int>(project_->subtitles.size());
    stats.timeline_duration = project_->timeline.duration;
    stats.audio_duration = project_->audio_duration;
    stats.matched_scenes = static_cast<int>(scene_matches_.size());
    stats.finish_match_figures(score_total_.value(), scored_);
    stats.images_used = static_cast<int>(names_.size());
    // The set is already in character-code order, as compute sorts it.
    stats.unused_image_names.assign(unused_.begin(), unused_.end());
    stats.images_unused = static_cast<int>(unused_.size());
    stats.missing_image_names = missing_;
    stats.images_missing = static_cast<int>(missing_.size());
    return stats;
}

}  // namespace vf
