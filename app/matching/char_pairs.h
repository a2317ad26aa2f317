#pragma once
// Neighbouring code points as a cheap proof that a short text is nowhere nearly contained
// in a longer one. An alignment of a needle of n code points with a stretch of the longer
// text that keeps all but k of them leaves at least n - 1 - 2k of the needle's pairs
// intact, each of which then occurs in the longer text. A needle with too few pairs there
// cannot reach a high partial ratio, and that is known without aligning anything.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vf {

// The pairs a text holds, hashed into a fixed set of bits: a pair it lacks may be reported
// as held (which only weakens the proof), never the other way round.
class CharPairSet {
public:
    CharPairSet() = default;
    explicit CharPairSet(std::u32string_view text);

    static uint32_t hash(char32_t first, char32_t second) {
        return (static_cast<uint32_t>(first) * 0x9E3779B1u ^ static_cast<uint32_t>(second)) *
                   0x85EBCA77u >>
               (32 - BITS_LOG2);
    }
    bool holds(uint32_t pair_hash) const { return (bits_[pair_hash >> 6] >> (pair_hash & 63)) & 1; }

private:
    static constexpr unsigned BITS_LOG2 = 10;
    std::array<uint64_t, (size_t{1} << BITS_LOG2) / 64> bits_{};
};

// The hashed pairs of a needle, in order.
std::vector<uint32_t> char_pair_hashes(std::u32string_view text);

// False only when partial_ratio of the needle (its pairs given) against a longer text (its
// pair set and length given) is certainly below `cutoff`.
bool partial_may_reach(const std::vector<uint32_t>& needle_pairs, size_t needle_size,
                       const CharPairSet& hay_pairs, size_t hay_size, double cutoff);

}  // namespace vf
