#include "matching/fuzz_core.h"

#include <algorithm>
#include <cmath>

#include "matching/fuzz_scores.h"

namespace vf::fuzz::detail {

void Needle::assign(std::u32string_view s) {
    text.assign(s);
    forward.assign(text);
    std::u32string reversed(text.rbegin(), text.rend());
    backward.assign(reversed);
    room.assign(forward.symbol_count() + 1, 0);
    for (char32_t c : text) ++room[static_cast<size_t>(forward.symbol(c) + 1)];
    // Characters the needle lacks never count, however often a window holds them.
    constexpr int32_t NEVER = -(1 << 30);
    room[0] = NEVER;
    for (size_t c = 0; c < 256; ++c)
        if (room[c + 1] == 0) room[c + 1] = NEVER;
}

PreparedQuery::PreparedQuery(std::u32string_view s)
    : text(s),
      words(s),
      text_pairs(char_pair_hashes(s)),
      joined_pairs(char_pair_hashes(words.joined())) {
    joined.assign(words.joined());
}

double ratio_with(const PatternMasks& a, std::u32string_view b, double cutoff) {
    const size_t m = a.size() + b.size();
    if (m == 0) return fraction_score(0, 0, cutoff);
    const size_t max_lcs = std::min(a.size(), b.size());
    const size_t need = min_lcs_fraction(m, max_lcs, cutoff);
    if (need > max_lcs) return 0.0;
    const size_t lcs = lcs_length(a, b, need);
    if (lcs < need) return 0.0;
    return fraction_score(m - 2 * lcs, m, cutoff);
}

double token_sort_ratio_with(const PatternMasks& a_joined, const WordList& b, double cutoff) {
    if (cutoff > 100.0) return 0.0;
    return ratio_with(a_joined, b.joined(), cutoff);
}

namespace {

// The three comparisons of "intersection + difference" strings shared by
// token_set_ratio and WRatio's token helper; each kept only when it reaches the cutoff.
double set_ratios(const WordList& a, const WordList& b, const WordSetSplit& split, double cutoff) {
    const size_t s = split.common_len;
    const size_t g = s > 0 ? 1 : 0;
    const size_t ab = split.only_a_len;
    const size_t ba = split.only_b_len;
    const size_t lab = s + g + ab;
    const size_t lba = s + g + ba;
    double best = 0.0;

    const size_t total = lab + lba;
    if (total == 0) {
        if (100.0 >= cutoff) best = 100.0;
    } else {
        const size_t max_lcs = std::min(ab, ba);
        const size_t need = min_lcs_percent(ab + ba, total, max_lcs, cutoff);
        if (need <= max_lcs) {
            size_t lcs = 0;
            if (max_lcs > 0) lcs = lcs_length(join_difference(a, b), join_difference(b, a), need);
            if (lcs >= need) best = percent_score(ab + ba - 2 * lcs, total, cutoff);
        }
    }
    if (s > 0) {
        best = std::max(best, percent_score(g + ab, s + lab, cutoff));
        best = std::max(best, percent_score(g + ba, s + lba, cutoff));
    }
    return best;
}

}  // namespace

double token_set_ratio_with(const WordList& a, const WordList& b, double cutoff,
                            bool no_shared_word) {
    if (cutoff > 100.0) return 0.0;
    if (a.empty() || b.empty()) return 0.0;
    const WordSetSplit split = no_shared_word ? disjoint_split(a, b) : split_word_sets(a, b);
    if (split.common_count > 0 && (split.only_a_count == 0 || split.only_b_count == 0))
        return 100.0;
    return set_ratios(a, b, split, cutoff);
}

double token_ratio_with(const PreparedQuery& a, const WordList& b, double cutoff,
                        bool no_shared_word) {
    if (cutoff > 100.0) return 0.0;
    const WordSetSplit split =
        no_shared_word ? disjoint_split(a.words, b) : split_word_sets(a.words, b);
    if (split.common_count > 0 && (split.only_a_count == 0 || split.only_b_count == 0))
        return 100.0;
    const double sorted = ratio_with(a.joined.forward, b.joined(), cutoff);
    return std::max(sorted, set_ratios(a.words, b, split, cutoff));
}

double partial_token_ratio_with(const PreparedQuery& a, const WordList& b, double cutoff,
                                bool no_shared_word, const CharPairSet* b_joined_pairs) {
    if (cutoff > 100.0) return 0.0;
    if (!no_shared_word && share_a_word(a.words, b)) return 100.0;
    const bool possible =
        !b_joined_pairs || partial_may_reach(a.joined_pairs, a.joined.text.size(), *b_joined_pairs,
                                             b.joined().size(), cutoff);
    const double first = possible ? partial_ratio_with(a.joined, b.joined(), cutoff) : 0.0;
    // Without repeated words the differences are exactly the sorted joins just scored.
    if (!a.words.has_repeats() && !b.has_repeats()) return first;
    const double second = partial_ratio_plain(join_difference(a.words, b),
                                              join_difference(b, a.words), std::max(cutoff, first));
    return std::max(first, second);
}

namespace {

// partial_ratio of a and b at cutoff c, taken from the hint when it decides the value: a
// scorer given a lower cutoff returns the exact score when that score is clear of the
// cutoff, and when even that falls clearly below c, every candidate fails at c.
double partial_at(const PreparedQuery& a, const PreparedChoice& b, double c,
                  const PartialHint* hint) {
    constexpr double MARGIN = 0.01;
    if (hint && hint->cutoff <= c - MARGIN) {
        if (hint->value >= c + MARGIN) return hint->value;
        if (hint->value < c - MARGIN) return 0.0;
    }
    return partial_ratio_with(a.text, b.text, c);
}

}  // namespace

double wratio_with(const PreparedQuery& a, const PreparedChoice& b, double cutoff,
                   const PartialHint* hint, bool no_shared_word) {
    if (cutoff > 100.0) return 0.0;
    const size_t la = a.text.text.size();
    const size_t lb = b.text.size();
    if (la == 0 || lb == 0) return 0.0;
    const double len_ratio =
        static_cast<double>(std::max(la, lb)) / static_cast<double>(std::min(la, lb));
    double end = ratio_with(a.text.forward, b.text, cutoff);
    if (len_ratio < 1.5) {
        const double c1 = std::max(cutoff, end) / 0.95;
        return std::max(end, token_ratio_with(a, b.words, c1, no_shared_word) * 0.95);
    }
    const double scale = len_ratio <= 8.0 ? 0.9 : 0.6;
    const double c1 = std::max(cutoff, end) / scale;
    end = std::max(end, partial_at(a, b, c1, hint) * scale);
    const double c2 = std::max(c1, end) / 0.95;
    return std::max(end, partial_token_ratio_with(a, b.words, c2, no_shared_word, &b.joined_pairs) *
                             0.95 * scale);
}

}  // namespace vf::fuzz::detail
