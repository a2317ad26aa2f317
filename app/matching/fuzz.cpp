#include "matching/fuzz.h"

#include "matching/code_points.h"

namespace vf::fuzz {

CachedScorer::CachedScorer(Scorer scorer, std::u32string_view query)
    : scorer_(scorer), query_(query) {}

double CachedScorer::score(const PreparedText& choice, double cutoff) const {
    switch (scorer_) {
        case Scorer::ratio:
            return detail::ratio_with(query_.text.forward, choice.text, cutoff);
        case Scorer::partial_ratio:
            return detail::partial_ratio_with(query_.text, choice.text, cutoff);
        case Scorer::token_sort_ratio:
            return detail::token_sort_ratio_with(query_.joined.forward, choice.words, cutoff);
        case Scorer::token_set_ratio:
            return detail::token_set_ratio_with(query_.words, choice.words, cutoff);
        case Scorer::wratio:
            return detail::wratio_with(query_, choice, cutoff);
    }
    return 0.0;
}

double CachedScorer::score(std::u32string_view choice, double cutoff) const {
    switch (scorer_) {
        case Scorer::ratio:
            return detail::ratio_with(query_.text.forward, choice, cutoff);
        case Scorer::partial_ratio:
            return detail::partial_ratio_with(query_.text, choice, cutoff);
        default:
            return score(PreparedText(choice), cutoff);
    }
}

double score(Scorer scorer, std::u32string_view a, std::u32string_view b, double cutoff) {
    return CachedScorer(scorer, a).score(b, cutoff);
}

double ratio(std::u32string_view a, std::u32string_view b, double cutoff) {
    return score(Scorer::ratio, a, b, cutoff);
}
double partial_ratio(std::u32string_view a, std::u32string_view b, double cutoff) {
    return detail::partial_ratio_plain(a, b, cutoff);
}
double token_sort_ratio(std::u32string_view a, std::u32string_view b, double cutoff) {
    return score(Scorer::token_sort_ratio, a, b, cutoff);
}
double token_set_ratio(std::u32string_view a, std::u32string_view b, double cutoff) {
    return score(Scorer::token_set_ratio, a, b, cutoff);
}
double wratio(std::u32string_view a, std::u32string_view b, double cutoff) {
    return score(Scorer::wratio, a, b, cutoff);
}

double ratio(std::string_view a, std::string_view b, double cutoff) {
    return ratio(decode_utf8(a), decode_utf8(b), cutoff);
}
double partial_ratio(std::string_view a, std::string_view b, double cutoff) {
    return partial_ratio(decode_utf8(a), decode_utf8(b), cutoff);
}
double token_sort_ratio(std::string_view a, std::string_view b, double cutoff) {
    return token_sort_ratio(decode_utf8(a), decode_utf8(b), cutoff);
}
double token_set_ratio(std::string_view a, std::string_view b, double cutoff) {
    return token_set_ratio(decode_utf8(a), decode_utf8(b), cutoff);
}
double wratio(std::string_view a, std::string_view b, double cutoff) {
    return wratio(decode_utf8(a), decode_utf8(b), cutoff);
}

}  // namespace vf::fuzz
