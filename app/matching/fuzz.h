#pragma once
// Fuzzy string scores from 0 to 100, computed on Unicode code points and equal, to the
// last bit, to those of the RapidFuzz library (ratio, partial_ratio, token_sort_ratio,
// token_set_ratio, WRatio), including how each treats its score cutoff: a result below
// the cutoff comes back as 0. No preprocessing happens here: callers pass the texts as
// they want them compared.
#include <string>
#include <string_view>

#include "matching/fuzz_core.h"

namespace vf::fuzz {

enum class Scorer { ratio, partial_ratio, token_sort_ratio, token_set_ratio, wratio };

double ratio(std::u32string_view a, std::u32string_view b, double score_cutoff = 0.0);
double partial_ratio(std::u32string_view a, std::u32string_view b, double score_cutoff = 0.0);
double token_sort_ratio(std::u32string_view a, std::u32string_view b, double score_cutoff = 0.0);
double token_set_ratio(std::u32string_view a, std::u32string_view b, double score_cutoff = 0.0);
double wratio(std::u32string_view a, std::u32string_view b, double score_cutoff = 0.0);
double score(Scorer scorer, std::u32string_view a, std::u32string_view b,
             double score_cutoff = 0.0);

// The same on UTF-8 text, decoded once per call.
double ratio(std::string_view a, std::string_view b, double score_cutoff = 0.0);
double partial_ratio(std::string_view a, std::string_view b, double score_cutoff = 0.0);
double token_sort_ratio(std::string_view a, std::string_view b, double score_cutoff = 0.0);
double token_set_ratio(std::string_view a, std::string_view b, double score_cutoff = 0.0);
double wratio(std::string_view a, std::string_view b, double score_cutoff = 0.0);

// A text split into words once, for scoring many times as the second argument.
using PreparedText = detail::PreparedChoice;

// One text prepared once (bit masks, sorted words and their join) and scored as the first
// argument against many others; every result equals the plain function's.
class CachedScorer {
public:
    CachedScorer(Scorer scorer, std::u32string_view query);

    double score(std::u32string_view choice, double score_cutoff = 0.0) const;
    double score(const PreparedText& choice, double score_cutoff = 0.0) const;
    Scorer scorer() const { return scorer_; }
    const std::u32string& query() const { return query_.text.text; }

private:
    Scorer scorer_;
    detail::PreparedQuery query_;
};

}  // namespace vf::fuzz
