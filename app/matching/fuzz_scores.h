#pragma once
// The two ways the scorers turn an Indel distance into a score, and the smallest LCS
// that still passes a cutoff under each. The order of the floating-point operations is
// part of the result: a cutoff equal to a score is decided by the last bit.
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vf::fuzz::detail {

// Fraction form (ratio and what is built on it): the cutoff is tested on the fraction.
inline double fraction_of(size_t dist, size_t len_sum) {
    return len_sum == 0 ? 1.0 : 1.0 - static_cast<double>(dist) / static_cast<double>(len_sum);
}
inline bool fraction_passes(size_t dist, size_t len_sum, double cutoff) {
    return fraction_of(dist, len_sum) >= cutoff / 100.0;
}
inline double fraction_score(size_t dist, size_t len_sum, double cutoff) {
    const double f = fraction_of(dist, len_sum);
    return f >= cutoff / 100.0 ? f * 100.0 : 0.0;
}

// Percent form (the set comparisons of the token scorers).
inline double percent_of(size_t dist, size_t len_sum) {
    return len_sum == 0
               ? 100.0
               : 100.0 - (100.0 * static_cast<double>(dist)) / static_cast<double>(len_sum);
}
inline double percent_score(size_t dist, size_t len_sum, double cutoff) {
    const double p = percent_of(dist, len_sum);
    return p >= cutoff ? p : 0.0;
}

// Smallest lcs in [0, max_lcs] for which passes(lcs) holds, passes being monotone
// (false, then true); max_lcs + 1 when none passes. `guess` is a close estimate.
template <typename Passes>
size_t smallest_passing_lcs(double guess, size_t max_lcs, Passes passes) {
    size_t lcs = 0;
    if (guess > 0)
        lcs =
            guess >= static_cast<double>(max_lcs) ? max_lcs : static_cast<size_t>(std::ceil(guess));
    while (lcs > 0 && passes(lcs - 1)) --lcs;
    while (lcs <= max_lcs && !passes(lcs)) ++lcs;
    return lcs;
}

// Strings of total length len_sum, fraction form: the distance is len_sum - 2 * lcs.
inline size_t min_lcs_fraction(size_t len_sum, size_t max_lcs, double cutoff) {
    return smallest_passing_lcs(
        static_cast<double>(len_sum) * cutoff / 200.0, max_lcs,
        [&](size_t lcs) { return fraction_passes(len_sum - 2 * lcs, len_sum, cutoff); });
}

// Strings of total length len_sum whose distance is scored in percent form over `total`.
inline size_t min_lcs_percent(size_t len_sum, size_t total, size_t max_lcs, double cutoff) {
    const double guess =
        (static_cast<double>(len_sum) - static_cast<double>(total) * (1.0 - cutoff / 100.0)) / 2.0;
    return smallest_passing_lcs(
        guess, max_lcs, [&](size_t lcs) { return percent_of(len_sum - 2 * lcs, total) >= cutoff; });
}

}  // namespace vf::fuzz::detail
