#include "matching/char_pairs.h"

#include <cmath>

namespace vf {

CharPairSet::CharPairSet(std::u32string_view text) {
    for (size_t i = 1; i < text.size(); ++i) {
        const uint32_t h = hash(text[i - 1], text[i]);
        bits_[h >> 6] |= uint64_t{1} << (h & 63);
    }
}

std::vector<uint32_t> char_pair_hashes(std::u32string_view text) {
    std::vector<uint32_t> out;
    for (size_t i = 1; i < text.size(); ++i) out.push_back(CharPairSet::hash(text[i - 1], text[i]));
    return out;
}

bool partial_may_reach(const std::vector<uint32_t>& needle_pairs, size_t needle_size,
                       const CharPairSet& hay_pairs, size_t hay_size, double cutoff) {
    if (needle_size < 2 || needle_size >= hay_size || cutoff <= 0.0) return true;
    // Every alignment the partial ratio scores puts the needle against a stretch at most
    // as long as itself, so a passing one has an Indel distance of at most
    // (1 - cutoff) * 2n; a distance of k destroys at most 2k of the needle's pairs. The
    // cutoff is eased a little so that rounding in the scorer can never pass what this
    // rejects.
    const double eased = cutoff / 100.0 - 1e-6;
    const double n = static_cast<double>(needle_size);
    const auto max_distance = static_cast<long>(std::floor((1.0 - eased) * 2.0 * n));
    const long needed = static_cast<long>(needle_pairs.size()) - 2 * max_distance;
    if (needed <= 0) return true;
    long missing_allowed = static_cast<long>(needle_pairs.size()) - needed;
    for (uint32_t pair : needle_pairs)
        if (!hay_pairs.holds(pair) && --missing_allowed < 0) return false;
    return true;
}

}  // namespace vf
