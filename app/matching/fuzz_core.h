#pragma once
// The scorer algorithms on prepared texts. The public entry points (fuzz.h) and the
// cached scorers (cached_fuzz.h) are thin layers over these.
#include <string>
#include <string_view>
#include <vector>

#include "matching/char_pairs.h"
#include "matching/fuzz_tokens.h"
#include "matching/pattern_masks.h"

namespace vf::fuzz::detail {

// A string prepared as the needle of partial_ratio (and as the pattern of ratio).
struct Needle {
    std::u32string text;
    PatternMasks forward;   // masks of the text
    PatternMasks backward;  // masks of the reversed text, for the suffix pass
    // Occurrences of each symbol of `forward`, shifted by one, so that every code point c
    // below 256 has slot c + 1; slots of code points the text lacks hold a large negative
    // number. Slot 0 stands for every other code point.
    std::vector<int32_t> room;

    Needle() = default;
    explicit Needle(std::u32string_view s) { assign(s); }
    void assign(std::u32string_view s);
};

// Everything WRatio and the token scorers need of the side that is scored many times.
struct PreparedQuery {
    Needle text;
    WordList words;
    Needle joined;  // the sorted join of the words
    // The pairs of neighbouring code points of `text` and of `joined`, for partial_may_reach.
    std::vector<uint32_t> text_pairs;
    std::vector<uint32_t> joined_pairs;

    PreparedQuery() = default;
    explicit PreparedQuery(std::u32string_view s);
};

// What the other side needs: its code points, its sorted words and the pairs of
// neighbouring code points both hold.
struct PreparedChoice {
    std::u32string text;
    WordList words;
    CharPairSet pairs;
    CharPairSet joined_pairs;  // of words.joined()

    PreparedChoice() = default;
    explicit PreparedChoice(std::u32string_view s)
        : text(s), words(s), pairs(s), joined_pairs(words.joined()) {}
};

double ratio_with(const PatternMasks& a, std::u32string_view b, double cutoff);
double partial_ratio_with(const Needle& a, std::u32string_view b, double cutoff);
double partial_ratio_plain(std::u32string_view a, std::u32string_view b, double cutoff);
double token_sort_ratio_with(const PatternMasks& a_joined, const WordList& b, double cutoff);
// `no_shared_word`: the caller knows the two word lists share no word, which spares the
// comparison of the lists.
double token_set_ratio_with(const WordList& a, const WordList& b, double cutoff,
                            bool no_shared_word = false);
double token_ratio_with(const PreparedQuery& a, const WordList& b, double cutoff,
                        bool no_shared_word = false);
// `b_joined_pairs`, when given, holds the pairs of b.joined().
double partial_token_ratio_with(const PreparedQuery& a, const WordList& b, double cutoff,
                                bool no_shared_word = false,
                                const CharPairSet* b_joined_pairs = nullptr);
// What a caller already knows: partial_ratio_with(a.text, b.text, cutoff) gave `value`.
struct PartialHint {
    double cutoff = 0.0;
    double value = 0.0;
};

double wratio_with(const PreparedQuery& a, const PreparedChoice& b, double cutoff,
                   const PartialHint* hint = nullptr, bool no_shared_word = false);

}  // namespace vf::fuzz::detail
