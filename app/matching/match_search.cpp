#include "matching/match_search.h"

#include <algorithm>

#include "matching/parallel_rows.h"
#include "matching/score_matrix.h"

namespace vf::match_detail {

namespace fd = fuzz::detail;

namespace {

double round2(double v) {
    return round_decimals(v, 2);
}

// Consecutive subtitles mostly speak the same or the next scene, so a worker keeps its
// rows in order and tries the previous row's winner first.
constexpr size_t BOUNDED_BATCH = 16;

RowWinner bounded_row(const PreparedQuery& q, const std::vector<PreparedText>& columns,
                      std::optional<size_t> guess) {
    RowWinner best;
    bool found = false;
    auto consider = [&](size_t j) {
        const std::optional<double> v = composite_reaching(q, columns[j], found ? best.score : 0.0);
        if (!v) return;
        if (!found || *v > best.score || (*v == best.score && j < best.column)) {
            best = {j, *v};
            found = true;
        }
    };
    std::vector<size_t> first;
    if (guess && *guess < columns.size()) {
        first.push_back(*guess);
        if (*guess + 1 < columns.size()) first.push_back(*guess + 1);
    }
    for (size_t j : first) consider(j);
    for (size_t j = 0; j < columns.size(); ++j)
        if (std::find(first.begin(), first.end(), j) == first.end()) consider(j);
    return best;
}

RowWinner exhaustive_row(const PreparedQuery& q, const std::vector<PreparedText>& columns) {
    RowWinner best;
    for (size_t j = 0; j < columns.size(); ++j) {
        const double v = composite(q, columns[j]);
        if (j == 0 || v > best.score) best = {j, v};
    }
    return best;
}

std::vector<RowWinner> matrix_winners(const std::vector<std::u32string>& rows,
                                      const std::vector<PreparedText>& columns, unsigned threads) {
    const std::vector<float> m = composite_matrix(rows, columns, threads);
    const size_t cols = columns.size();
    std::vector<RowWinner> out(rows.size());
    parallel_batches(rows.size(), 1, threads, [&](size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            const float* row = &m[r * cols];
            const float top = *std::max_element(row, row + cols);
            const PreparedQuery q(rows[r]);
            bool found = false;
            for (size_t j = 0; j < cols; ++j) {
                if (row[j] < top - SceneMatcher::CANDIDATE_MARGIN) continue;
                // Later columns only matter when they beat the best exact score so far.
                const auto v = composite_reaching(q, columns[j], found ? out[r].score : 0.0);
                if (v && (!found || *v > out[r].score)) out[r] = {j, *v};
                found = found || v.has_value();
            }
        }
    });
    return out;
}

}  // namespace

double composite(const PreparedQuery& q, const PreparedText& scene) {
    const double w = round2(fd::wratio_with(q, scene, 0.0));
    const double s = round2(fd::token_set_ratio_with(q.words, scene.words, 0.0));
    const double p = round2(fd::partial_ratio_with(q.text, scene.text, 0.0));
    return std::max({w, round2(s * 0.95), round2(p * 0.90)});
}

// Each term is scored with a cutoff a little below what it needs to reach the target.
// A scorer given cutoff c returns its exact value whenever that value is at least a
// rounding error above c, so a term that comes back below its margin cannot reach the
// target after rounding, and a term that comes back above it is exact. WRatio needs the
// partial ratio at about the same cutoff, so it gets the one computed here.
std::optional<double> composite_reaching(const PreparedQuery& q, const PreparedText& scene,
                                         double target, bool no_shared_word) {
    const double need_p = target / 0.90;
    const double need_s = target / 0.95;
    // Most scenes are far from containing the subtitle: their pairs of neighbouring
    // characters tell so before any alignment is tried.
    const double partial_cutoff = need_p - 0.05;
    const bool partial_possible = partial_may_reach(q.text_pairs, q.text.text.size(), scene.pairs,
                                                    scene.text.size(), partial_cutoff);
    const fd::PartialHint hint{
        partial_cutoff,
        partial_possible ? fd::partial_ratio_with(q.text, scene.text, partial_cutoff) : 0.0};
    const double p = hint.value;
    const double s = fd::token_set_ratio_with(q.words, scene.words, need_s - 0.03, no_shared_word);
    const double w = fd::wratio_with(q, scene, target - 0.03, &hint, no_shared_word);
    double best = -1.0;
    if (p >= need_p - 0.02) best = std::max(best, round2(round2(p) * 0.90));
    if (s >= need_s - 0.02) best = std::max(best, round2(round2(s) * 0.95));
    if (w >= target - 0.02) best = std::max(best, round2(w));
    if (best < target) return std::nullopt;
    return best;
}

ScoreMap detail_scores(const PreparedQuery& q, const PreparedText& scene) {
    ScoreMap m;
    m.set("weighted_ratio", round2(fd::wratio_with(q, scene, 0.0)));
    m.set("token_sort_ratio",
          round2(fd::token_sort_ratio_with(q.joined.forward, scene.words, 0.0)));
    m.set("token_set_ratio", round2(fd::token_set_ratio_with(q.words, scene.words, 0.0)));
    m.set("partial_ratio", round2(fd::partial_ratio_with(q.text, scene.text, 0.0)));
    return m;
}

std::vector<float> composite_matrix(const std::vector<std::u32string>& rows,
                                    const std::vector<PreparedText>& columns, unsigned threads) {
    const size_t cols = columns.size();
    // The partial ratios are kept exact: WRatio needs them again, at its own cutoffs.
    std::vector<double> partial(rows.size() * cols);
    parallel_batches(rows.size(), 1, threads, [&](size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            const fd::Needle needle(rows[r]);
            for (size_t c = 0; c < cols; ++c)
                partial[r * cols + c] = fd::partial_ratio_with(needle, columns[c].text, 0.0);
        }
    });
    std::vector<float> m(partial.size());
    for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<float>(partial[k]) * 0.9f;

    const auto cutoff_for = [&](float weight) {
        float smallest_top = 100.0f;
        for (size_t r = 0; r < rows.size(); ++r)
            smallest_top =
                std::min(smallest_top, *std::max_element(&m[r * cols], &m[r * cols] + cols));
        return std::min(100.0, std::max(0.0, smallest_top - SceneMatcher::CUTOFF_SLACK) / weight);
    };
    const std::vector<float> set = fuzz::score_matrix(fuzz::Scorer::token_set_ratio, rows, columns,
                                                      cutoff_for(0.95f), threads);
    for (size_t k = 0; k < m.size(); ++k) m[k] = std::max(m[k], set[k] * 0.95f);

    const double cutoff = cutoff_for(1.0f);
    parallel_batches(rows.size(), 1, threads, [&](size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            const PreparedQuery q(rows[r]);
            for (size_t c = 0; c < cols; ++c) {
                const fd::PartialHint hint{0.0, partial[r * cols + c]};
                const float w = static_cast<float>(fd::wratio_with(q, columns[c], cutoff, &hint));
                m[r * cols + c] = std::max(m[r * cols + c], w);
            }
        }
    });
    return m;
}

std::vector<RowWinner> find_winners(MatchStrategy strategy, const std::vector<std::u32string>& rows,
                                    const std::vector<PreparedText>& columns, unsigned threads) {
    if (columns.empty() || rows.empty()) return std::vector<RowWinner>(rows.size());
    if (strategy == MatchStrategy::matrix) return matrix_winners(rows, columns, threads);
    std::vector<RowWinner> out(rows.size());
    const size_t batch = strategy == MatchStrategy::bounded ? BOUNDED_BATCH : 1;
    parallel_batches(rows.size(), batch, threads, [&](size_t first, size_t last) {
        std::optional<size_t> guess;
        for (size_t r = first; r < last; ++r) {
            const PreparedQuery q(rows[r]);
            out[r] = strategy == MatchStrategy::bounded ? bounded_row(q, columns, guess)
                                                        : exhaustive_row(q, columns);
            guess = out[r].column;
        }
    });
    return out;
}

}  // namespace vf::match_detail
