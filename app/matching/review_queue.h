#pragma once
// The subtitles whose match decision is doubtful, in subtitle order, so the user can step
// through them and decide each in seconds. Doubtful: unmatched, pruned for breaking the
// story's order, placed by the rescue pass, accepted with a score just above the
// threshold, or matched while another scene scored almost as high. Matches the user made
// or accepted are their own and never doubtful. A sure match whose narration departs from
// the story is listed too.
#include <atomic>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "models/project.h"

namespace vf {

// narration_differs: the match is sure, but the narration heard in the subtitle departs
// from the story (words added or dropped), which the user may want to record again.
enum class ReviewReason {
    unmatched,
    pruned,
    rescued,
    low_score,
    close_runner_up,
    narration_differs
};

struct ReviewEntry {
    size_t row = 0;  // position in the project's subtitle list
    int subtitle_index = 0;
    ReviewReason reason = ReviewReason::unmatched;
    bool operator==(const ReviewEntry&) const = default;
};

// A match scoring below the threshold plus this margin is doubtful.
inline constexpr double REVIEW_SCORE_MARGIN = 10.0;
// A match is doubtful when another scene scores within this many points of it.
inline constexpr double REVIEW_RUNNER_UP_GAP = 5.0;

// Subtitle index to the scene number it was matched to when another scene came within
// the gap; meaningful only while the match still names that scene.
using CloseRunnerUps = std::unordered_map<int, int>;

// The one costly part of the queue: every match that is not doubtful for a cheaper reason
// is scored against every other scene. Computed once per build, in parallel; a set
// `cancelled` flag ends it early with a partial answer the caller discards.
CloseRunnerUps find_close_runner_ups(const std::vector<Subtitle>& subtitles,
                                     const std::vector<Scene>& scenes,
                                     const std::vector<MatchResult>& matches, double threshold,
                                     unsigned threads = 0,
                                     const std::atomic<bool>* cancelled = nullptr);

// How many subtitle-scene pairs that search would score at most: the caller's measure of
// whether it can run while the user waits.
size_t runner_up_pairs(const std::vector<Scene>& scenes, const std::vector<MatchResult>& matches,
                       double threshold);

// Why a match record (none: unmatched) is doubtful, or nothing when it is not.
std::optional<ReviewReason> review_reason(const MatchResult* match, double threshold,
                                          bool close_runner_up);

class ReviewQueue {
public:
    void set_threshold(double threshold) { threshold_ = threshold; }
    double threshold() const { return threshold_; }
    void set_close_runner_ups(CloseRunnerUps close) { close_ = std::move(close); }
    const CloseRunnerUps& close_runner_ups() const { return close_; }

    // Re-reads the project's current matches: linear, so it can follow every edit.
    void update(const Project* project);
    // Re-reads one subtitle row after its match records alone changed: an override or an
    // accept on a long project must not re-read every other row.
    void update_row(const Project& project, size_t row);

    const std::vector<ReviewEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool contains_row(size_t row) const { return row < doubtful_.size() && doubtful_[row]; }
    std::optional<ReviewReason> reason_at(size_t row) const;
    // The first entry after / the last entry before a subtitle row (none: from the ends).
    std::optional<ReviewEntry> next_after(std::optional<size_t> row) const;
    std::optional<ReviewEntry> previous_before(std::optional<size_t> row) const;

private:
    std::optional<ReviewReason> reason_for(const Subtitle& subtitle,
                                           const MatchResult* match) const;

    double threshold_ = 70.0;
    CloseRunnerUps close_;
    std::vector<ReviewEntry> entries_;
    std::vector<bool> doubtful_;  // by subtitle row, for the inspector's filter
};

}  // namespace vf
