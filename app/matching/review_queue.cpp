#include "matching/review_queue.h"

#include <algorithm>

#include "matching/code_points.h"
#include "matching/match_search.h"
#include "matching/parallel_rows.h"

namespace vf {

namespace {

bool rescued(const MatchResult& match) {
    return match.scores.contains("rescued_partial") || match.scores.contains("rescued_start_align");
}

// Doubtful before any runner-up is looked at.
std::optional<ReviewReason> cheap_reason(const MatchResult* match, double threshold) {
    if (match && match->manual) return std::nullopt;
    if (!match || !match->matched) {
        return match && match->scores.contains("pruned_nonmonotonic") ? ReviewReason::pruned
                                                                      : ReviewReason::unmatched;
    }
    if (rescued(*match)) return ReviewReason::rescued;
    if (match->score < threshold + REVIEW_SCORE_MARGIN) return ReviewReason::low_score;
    return std::nullopt;
}

// Consecutive subtitles share their scenes' texts, so small batches keep caches warm.
constexpr size_t RUNNER_UP_BATCH = 8;

}  // namespace

std::optional<ReviewReason> review_reason(const MatchResult* match, double threshold,
                                          bool close_runner_up) {
    if (const auto reason = cheap_reason(match, threshold)) return reason;
    if (match && !match->manual && close_runner_up) return ReviewReason::close_runner_up;
    return std::nullopt;
}

CloseRunnerUps find_close_runner_ups(const std::vector<Subtitle>& subtitles,
                                     const std::vector<Scene>& scenes,
                                     const std::vector<MatchResult>& matches, double threshold,
                                     unsigned threads, const std::atomic<bool>* cancelled) {
    std::unordered_map<int, const Subtitle*> by_index;
    for (const Subtitle& sub : subtitles) by_index.try_emplace(sub.index, &sub);
    std::vector<const MatchResult*> confident;
    for (const MatchResult& match : matches) {
        if (!match.scene_number || cheap_reason(&match, threshold)) continue;
        if (by_index.count(match.subtitle_index)) confident.push_back(&match);
    }
    std::vector<const Scene*> candidates;
    std::vector<match_detail::PreparedText> columns;
    for (const Scene& scene : scenes) {
        if (scene.normalized.empty()) continue;
        candidates.push_back(&scene);
        columns.emplace_back(decode_utf8(scene.normalized));
    }

    std::vector<char> close(confident.size(), 0);
    parallel_batches(confident.size(), RUNNER_UP_BATCH, threads, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
            const MatchResult& match = *confident[k];
            const Subtitle& sub = *by_index.at(match.subtitle_index);
            if (sub.normalized.empty()) continue;
            const match_detail::PreparedQuery query(decode_utf8(sub.normalized));
            const double target = match.score - REVIEW_RUNNER_UP_GAP;
            // One scene within the gap settles it; most scenes are rejected by the
            // scorers' cutoffs long before an exact score is computed.
            for (size_t j = 0; j < columns.size() && !close[k]; ++j) {
                if (candidates[j]->number == *match.scene_number) continue;
                close[k] = match_detail::composite_reaching(query, columns[j], target) ? 1 : 0;
            }
        }
    });
    CloseRunnerUps out;
    for (size_t k = 0; k < confident.size(); ++k)
        if (close[k]) out.emplace(confident[k]->subtitle_index, *confident[k]->scene_number);
    return out;
}

size_t runner_up_pairs(const std::vector<Scene>& scenes, const std::vector<MatchResult>& matches,
                       double threshold) {
    size_t confident = 0;
    for (const MatchResult& match : matches)
        if (match.scene_number && !cheap_reason(&match, threshold)) ++confident;
    return confident * scenes.size();
}

std::optional<ReviewReason> ReviewQueue::reason_for(const Subtitle& subtitle,
                                                    const MatchResult* match) const {
    const auto close = close_.find(subtitle.index);
    const bool close_runner_up = match && match->scene_number && close != close_.end() &&
                                 close->second == *match->scene_number;
    auto reason = review_reason(match, threshold_, close_runner_up);
    if (!reason && !subtitle.departures.empty() && !(match && match->manual))
        reason = ReviewReason::narration_differs;
    return reason;
}

void ReviewQueue::update(const Project* project) {
    entries_.clear();
    doubtful_.clear();
    if (!project) return;
    const std::vector<Subtitle>& subtitles = project->subtitles;
    std::unordered_map<int, const MatchResult*> matches;
    matches.reserve(project->matches.size());
    for (const MatchResult& match : project->matches)
        matches.try_emplace(match.subtitle_index, &match);
    doubtful_.assign(subtitles.size(), false);
    for (size_t row = 0; row < subtitles.size(); ++row) {
        const auto found = matches.find(subtitles[row].index);
        const MatchResult* match = found == matches.end() ? nullptr : found->second;
        if (const auto reason = reason_for(subtitles[row], match)) {
            entries_.push_back({row, subtitles[row].index, *reason});
            doubtful_[row] = true;
        }
    }
}

void ReviewQueue::update_row(const Project& project, size_t row) {
    if (row >= project.subtitles.size()) return;
    if (doubtful_.size() != project.subtitles.size()) return update(&project);
    const Subtitle& subtitle = project.subtitles[row];
    // The first record of a subtitle is its match, as in the full pass.
    const auto reason = reason_for(subtitle, project.match_for_subtitle(subtitle.index));
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), row,
                                     [](const ReviewEntry& e, size_t r) { return e.row < r; });
    const bool listed = at != entries_.end() && at->row == row;
    if (reason && listed)
        at->reason = *reason;
    else if (reason)
        entries_.insert(at, {row, subtitle.index, *reason});
    else if (listed)
        entries_.erase(at);
    doubtful_[row] = reason.has_value();
}

std::optional<ReviewReason> ReviewQueue::reason_at(size_t row) const {
    if (!contains_row(row)) return std::nullopt;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), row,
                                     [](const ReviewEntry& e, size_t r) { return e.row < r; });
    return it->reason;
}

std::optional<ReviewEntry> ReviewQueue::next_after(std::optional<size_t> row) const {
    const auto it = row ? std::upper_bound(entries_.begin(), entries_.end(), *row,
                                           [](size_t r, const ReviewEntry& e) { return r < e.row; })
                        : entries_.begin();
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

std::optional<ReviewEntry> ReviewQueue::previous_before(std::optional<size_t> row) const {
    if (entries_.empty()) return std::nullopt;
    if (!row) return entries_.back();
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), *row,
                                     [](const ReviewEntry& e, size_t r) { return e.row < r; });
    if (it == entries_.begin()) return std::nullopt;
    return *std::prev(it);
}

}  // namespace vf
