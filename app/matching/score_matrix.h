#pragma once
// All-pairs score matrices: every query (row) against every choice (column).
#include <string>
#include <vector>

#include "matching/fuzz.h"

namespace vf::fuzz {

// Row-major scores of queries[first_row .. last_row) against every choice, each computed
// with `score_cutoff` (scores below it are 0) and stored as float. The rows are spread
// over `threads` threads (0: one per core); each row prepares its query once.
std::vector<float> score_matrix(Scorer scorer, const std::vector<std::u32string>& queries,
                                size_t first_row, size_t last_row,
                                const std::vector<PreparedText>& choices, double score_cutoff,
                                unsigned threads = 0);

// The same for all rows.
std::vector<float> score_matrix(Scorer scorer, const std::vector<std::u32string>& queries,
                                const std::vector<PreparedText>& choices, double score_cutoff,
                                unsigned threads = 0);

}  // namespace vf::fuzz
