#pragma once
// Bit-parallel longest common subsequence (Hyyrö's bit-vector method): one string, the
// pattern, is laid along the bits of 64-bit words; the other is walked once.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vf {

// For every code point, the positions of the pattern that hold it, as one 64-bit mask
// per block of 64 positions. Code points below 256 sit in a direct table, the others in
// a small open-addressing map, so non-Latin text costs no more than ASCII.
class PatternMasks {
public:
    PatternMasks() = default;
    explicit PatternMasks(std::u32string_view pattern) { assign(pattern); }

    // Rebuilds the table for another pattern, reusing the memory already held.
    void assign(std::u32string_view pattern);

    size_t size() const { return size_; }
    size_t words() const { return words_; }

    // The `words()` masks of code point c, block 0 first (all zero when c is absent).
    const uint64_t* row(char32_t c) const {
        if (c < 256) return &latin_[static_cast<size_t>(c) * words_];
        const int32_t r = find_row(c);
        return r < 0 ? zero_.data() : &extended_[static_cast<size_t>(r) * words_];
    }
    uint64_t first_word(char32_t c) const { return row(c)[0]; }
    // The direct table: words() masks for each code point below 256.
    const uint64_t* latin_rows() const { return latin_.data(); }
    // A dense number for every code point of the pattern (below symbol_count()), -1 for
    // code points the pattern does not hold.
    int32_t symbol(char32_t c) const {
        if (c < 256) return latin_used_[c] ? static_cast<int32_t>(c) : -1;
        const int32_t r = find_row(c);
        return r < 0 ? -1 : 256 + r;
    }
    size_t symbol_count() const { return 256 + extended_.size() / words_; }

private:
    int32_t find_row(char32_t c) const;
    size_t slot_of(char32_t c) const;

    size_t size_ = 0;
    size_t words_ = 0;
    std::vector<uint64_t> latin_;  // 256 rows of words_ masks
    std::vector<uint8_t> latin_used_;
    std::vector<char32_t> keys_;      // open addressing over code points >= 256
    std::vector<int32_t> key_rows_;   // row of each slot, -1 for a free slot
    std::vector<uint64_t> extended_;  // one row of words_ masks per distinct code point
    std::vector<uint64_t> zero_;
};

// LCS of the pattern and `text`.
size_t lcs_length(const PatternMasks& pattern, std::u32string_view text);

// LCS of the pattern and `text` when it is at least `min_lcs`; otherwise some value
// below `min_lcs`. Long patterns only walk the diagonal band that can still reach it.
size_t lcs_length(const PatternMasks& pattern, std::u32string_view text, size_t min_lcs);

// LCS of two strings without a prepared pattern (the shorter one becomes the pattern).
size_t lcs_length(std::u32string_view a, std::u32string_view b, size_t min_lcs = 0);

// Number of zero bits among the low `bits` bits of a state word.
inline size_t zero_bits(uint64_t v, size_t bits) {
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1);
    uint64_t x = ~v & mask;
    // Portable population count: the build targets machines without a popcnt flag.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<size_t>((x * 0x0101010101010101ULL) >> 56);
}

// One step of the single-word recurrence.
inline uint64_t lcs_step(uint64_t v, uint64_t match_mask) {
    const uint64_t u = v & match_mask;
    return (v + u) | (v - u);
}

}  // namespace vf
