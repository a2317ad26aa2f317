#pragma once
// The search for each subtitle's best scene, shared by the matcher's strategies.
#include <optional>
#include <string>
#include <vector>

#include "matching/fuzz.h"
#include "matching/scene_matcher.h"

namespace vf::match_detail {

using fuzz::PreparedText;
using fuzz::detail::PreparedQuery;

struct RowWinner {
    size_t column = 0;
    double score = 0.0;
};

// Composite of a prepared subtitle and scene: the largest of the rounded WRatio, the
// rounded token set ratio times 0.95 and the rounded partial ratio times 0.90.
double composite(const PreparedQuery& subtitle, const PreparedText& scene);

// The composite when it reaches `target`; nothing when it is certainly below.
// `no_shared_word`: the caller knows the two texts share no word.
std::optional<double> composite_reaching(const PreparedQuery& subtitle, const PreparedText& scene,
                                         double target, bool no_shared_word = false);

ScoreMap detail_scores(const PreparedQuery& subtitle, const PreparedText& scene);

// Best column of every row (highest composite, earliest column on ties).
std::vector<RowWinner> find_winners(MatchStrategy strategy, const std::vector<std::u32string>& rows,
                                    const std::vector<PreparedText>& columns, unsigned threads);

// The composite matrix of the rows, as the matrix strategy builds it: partial ratio x 0.9,
// then token set ratio x 0.95 and WRatio with cutoffs from the smallest row maximum.
std::vector<float> composite_matrix(const std::vector<std::u32string>& rows,
                                    const std::vector<PreparedText>& columns, unsigned threads);

}  // namespace vf::match_detail
