#include "matching/pattern_masks.h"

#include <algorithm>

namespace vf {

size_t PatternMasks::slot_of(char32_t c) const {
    // Probing in the style of CPython's dict: the perturbation mixes in the high bits
    // so that code points of one script, which differ only in the low bits, spread out.
    const size_t mask = keys_.size() - 1;
    size_t i = c & mask;
    size_t perturb = c;
    while (key_rows_[i] >= 0 && keys_[i] != c) {
        i = (i * 5 + perturb + 1) & mask;
        perturb >>= 5;
    }
    return i;
}

int32_t PatternMasks::find_row(char32_t c) const {
    if (keys_.empty()) return -1;
    const size_t slot = slot_of(c);
    return key_rows_[slot];
}

void PatternMasks::assign(std::u32string_view pattern) {
    const size_t words = std::max<size_t>(1, (pattern.size() + 63) / 64);
    if (words != words_ || latin_.empty()) {
        words_ = words;
        latin_.assign(256 * words_, 0);
        latin_used_.assign(256, 0);
        zero_.assign(words_, 0);
    } else {
        // Clear only the rows the previous pattern touched.
        for (size_t c = 0; c < 256; ++c) {
            if (!latin_used_[c]) continue;
            std::fill_n(&latin_[c * words_], words_, 0);
            latin_used_[c] = 0;
        }
    }
    size_ = pattern.size();

    size_t wide = 0;
    for (char32_t c : pattern) wide += c >= 256;
    keys_.clear();
    key_rows_.clear();
    extended_.clear();
    if (wide > 0) {
        size_t capacity = 8;
        while (capacity < 2 * wide) capacity *= 2;
        keys_.assign(capacity, 0);
        key_rows_.assign(capacity, -1);
    }

    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        const uint64_t bit = uint64_t{1} << (i % 64);
        if (c < 256) {
            latin_[static_cast<size_t>(c) * words_ + i / 64] |= bit;
            latin_used_[c] = 1;
            continue;
        }
        const size_t slot = slot_of(c);
        if (key_rows_[slot] < 0) {
            keys_[slot] = c;
            key_rows_[slot] = static_cast<int32_t>(extended_.size() / words_);
            extended_.resize(extended_.size() + words_, 0);
        }
        extended_[static_cast<size_t>(key_rows_[slot]) * words_ + i / 64] |= bit;
    }
}

namespace {

size_t lcs_single_word(const PatternMasks& pm, std::u32string_view text) {
    uint64_t v = ~uint64_t{0};
    for (char32_t c : text) v = lcs_step(v, pm.first_word(c));
    return zero_bits(v, pm.size());
}

// Blocks from low to high with the carry of the addition passed upwards; the
// subtraction borrows nothing because u is a subset of v. Only the blocks that overlap
// the band of diagonals an alignment within `max_dist` can use are walked: a block below
// the band keeps its state (no further matches count there), a block above it still
// holds its initial all-ones state, which is what walking it without matches would give.
size_t lcs_blocks(const PatternMasks& pm, std::u32string_view text, size_t max_dist) {
    const size_t words = pm.words();
    const long long len1 = static_cast<long long>(pm.size());
    const long long len2 = static_cast<long long>(text.size());
    const long long delta = len1 - len2;
    const long long reach = (static_cast<long long>(max_dist) - (delta < 0 ? -delta : delta)) / 2;
    std::vector<uint64_t> v(words, ~uint64_t{0});
    for (long long j = 1; j <= len2; ++j) {
        const long long lo_row = j + std::min<long long>(0, delta) - reach;  // 1-based rows
        const long long hi_row = j + std::max<long long>(0, delta) + reach;
        const size_t first = lo_row <= 1 ? 0 : static_cast<size_t>((lo_row - 1) / 64);
        if (hi_row < 1) continue;
        const size_t last = std::min<size_t>(words - 1, static_cast<size_t>((hi_row - 1) / 64));
        if (first >= words) break;
        const uint64_t* masks = pm.row(text[static_cast<size_t>(j - 1)]);
        uint64_t carry = 0;
        for (size_t w = first; w <= last; ++w) {
            const uint64_t x = v[w];
            const uint64_t u = x & masks[w];
            uint64_t sum = x + u;
            uint64_t out = sum < x;
            sum += carry;
            out |= sum < carry;
            carry = out;
            v[w] = sum | (x - u);
        }
    }
    size_t zeros = 0;
    for (size_t w = 0; w < words; ++w) {
        const size_t bits = std::min<size_t>(64, pm.size() - w * 64);
        zeros += zero_bits(v[w], bits);
    }
    return zeros;
}

}  // namespace

size_t lcs_length(const PatternMasks& pattern, std::u32string_view text) {
    if (pattern.size() == 0 || text.empty()) return 0;
    if (pattern.words() == 1) return lcs_single_word(pattern, text);
    return lcs_blocks(pattern, text, pattern.size() + text.size());
}

size_t lcs_length(const PatternMasks& pattern, std::u32string_view text, size_t min_lcs) {
    const size_t longest = std::min(pattern.size(), text.size());
    if (min_lcs > longest) return 0;
    if (pattern.size() == 0 || text.empty()) return 0;
    if (pattern.words() == 1) return lcs_single_word(pattern, text);
    return lcs_blocks(pattern, text, pattern.size() + text.size() - 2 * min_lcs);
}

size_t lcs_length(std::u32string_view a, std::u32string_view b, size_t min_lcs) {
    if (a.size() > b.size()) std::swap(a, b);
    if (a.empty() || min_lcs > a.size()) return 0;
    // Common ends belong to some longest common subsequence; peeling them keeps the
    // pattern short.
    size_t prefix = 0;
    while (prefix < a.size() && a[prefix] == b[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < a.size() - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const std::u32string_view core_a = a.substr(prefix, a.size() - prefix - suffix);
    const std::u32string_view core_b = b.substr(prefix, b.size() - prefix - suffix);
    const size_t ends = prefix + suffix;
    if (core_a.empty() || core_b.empty()) return ends;
    thread_local PatternMasks scratch;
    scratch.assign(core_a);
    const size_t rest = min_lcs > ends ? min_lcs - ends : 0;
    return ends + lcs_length(scratch, core_b, rest);
}

}  // namespace vf
