#include "matching/score_matrix.h"

#include <stdexcept>

#include "matching/parallel_rows.h"

namespace vf::fuzz {

std::vector<float> score_matrix(Scorer scorer, const std::vector<std::u32string>& queries,
                                size_t first_row, size_t last_row,
                                const std::vector<PreparedText>& choices, double cutoff,
                                unsigned threads) {
    if (first_row > last_row || last_row > queries.size())
        throw std::out_of_range("score_matrix: row range outside the query list");
    const size_t rows = last_row - first_row;
    const size_t cols = choices.size();
    std::vector<float> out(rows * cols, 0.0f);
    parallel_batches(rows, 1, threads, [&](size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            const CachedScorer cached(scorer, queries[first_row + r]);
            float* row = &out[r * cols];
            for (size_t c = 0; c < cols; ++c)
                row[c] = static_cast<float>(cached.score(choices[c], cutoff));
        }
    });
    return out;
}

std::vector<float> score_matrix(Scorer scorer, const std::vector<std::u32string>& queries,
                                const std::vector<PreparedText>& choices, double cutoff,
                                unsigned threads) {
    return score_matrix(scorer, queries, 0, queries.size(), choices, cutoff, threads);
}

}  // namespace vf::fuzz
