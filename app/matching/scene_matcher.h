#pragma once
// Decides which scene of the story script each subtitle block speaks: every block is
// compared with every scene text by fuzzy scores, then matches that break the story's
// order are dropped and scenes that matched nothing get a first block.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "models/project.h"

namespace vf {

class MatchCancelled : public std::runtime_error {
public:
    MatchCancelled() : std::runtime_error("Matching was cancelled") {}
};

// How `match` finds each subtitle's best scene. All give the same results.
enum class MatchStrategy {
    bounded,     // per subtitle, skip scenes whose bounds cannot reach the best so far
    matrix,      // score matrices with cutoffs derived from the cheap partial scores
    exhaustive,  // the exact composite of every pair
};

class SceneMatcher {
public:
    static constexpr size_t CHUNK_CELLS = 2000000;
    static constexpr size_t MAX_CHUNK_ROWS = 500;
    static constexpr double CANDIDATE_MARGIN = 0.05;
    static constexpr double CUTOFF_SLACK = 0.25;

    using ProgressFn = std::function<void(size_t done, size_t total)>;
    using CancelFn = std::function<bool()>;

    explicit SceneMatcher(double threshold = 70.0, double rescue_threshold = 65.0)
        : threshold(threshold), rescue_threshold(rescue_threshold) {}

    double threshold;         // a match is accepted at a composite score >= this
    double rescue_threshold;  // the minimum partial score of the rescue pass
    MatchStrategy strategy = MatchStrategy::bounded;
    unsigned threads = 0;  // 0: one per processor core

    // Exact composite of one pair of normalized texts, subtitle first.
    double composite_score(std::string_view subtitle, std::string_view scene) const;
    // "weighted_ratio", "token_sort_ratio", "token_set_ratio", "partial_ratio", rounded.
    ScoreMap detail_scores(std::string_view subtitle, std::string_view scene) const;

    // One result per subtitle, in subtitle order. Throws MatchCancelled when `cancelled`
    // answers yes (asked between chunks of subtitles).
    std::vector<MatchResult> match(const std::vector<Subtitle>& subtitles,
                                   const std::vector<Scene>& scenes,
                                   const ProgressFn& progress = {},
                                   const CancelFn& cancelled = {}) const;

    // Unmatches the matches outside the heaviest chain of non-falling scene numbers;
    // returns how many were unmatched.
    int prune_nonmonotonic(const std::vector<Subtitle>& subtitles,
                           std::vector<MatchResult>& results) const;

    // Places scenes that matched nothing and moves scene starts back over unmatched
    // opening blocks; returns the number of scenes rescued.
    int rescue(const std::vector<Subtitle>& subtitles, const std::vector<Scene>& scenes,
               std::vector<MatchResult>& results) const;
};

}  // namespace vf
