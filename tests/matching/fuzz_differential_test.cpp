// The fast scorers against the plain dynamic-programming oracle on random strings over a
// small alphabet (so that words repeat and alignments tie), with cutoffs placed on the
// exact score and on its neighbouring doubles, where the keep-or-zero decisions flip.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "fuzz_oracle.h"
#include "matching/code_points.h"
#include "matching/fuzz.h"
#include "matching/score_matrix.h"

namespace vf {
namespace {

using fuzz::Scorer;

std::u32string random_text(std::mt19937& rng, size_t len) {
    // Blanks and a line separator split words; one wide and one astral code point.
    static const char32_t alphabet[] = {U'a', U'b', U'c',      U'a',      U'b',
                                        U' ', U' ', U'\u00e9', U'\u2028', U'\U0001F600'};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::u32string s;
    for (size_t i = 0; i < len; ++i) s.push_back(alphabet[pick(rng)]);
    return s;
}

size_t random_length(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind <= 1) return std::uniform_int_distribution<size_t>(60, 140)(rng);  // several words
    if (kind == 2) return std::uniform_int_distribution<size_t>(0, 2)(rng);
    return std::uniform_int_distribution<size_t>(1, 18)(rng);
}

// A noisy copy of part of `s`: a few characters dropped, replaced or inserted, so that
// the pair scores high and the best alignments sit near the edge of the search band.
std::u32string noisy_copy(std::mt19937& rng, const std::u32string& s) {
    std::uniform_int_distribution<size_t> at(0, s.size());
    size_t from = at(rng), to = at(rng);
    if (from > to) std::swap(from, to);
    if (std::uniform_int_distribution<int>(0, 1)(rng)) from = 0, to = s.size();
    std::u32string out = s.substr(from, to - from);
    const int edits = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int e = 0; e < edits && !out.empty(); ++e) {
        const size_t i = std::uniform_int_distribution<size_t>(0, out.size() - 1)(rng);
        const std::u32string ch = random_text(rng, 1);
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
            case 0:
                out.erase(i, 1);
                break;
            case 1:
                out[i] = ch[0];
                break;
            default:
                out.insert(i, ch);
                break;
        }
    }
    return out;
}

std::pair<std::u32string, std::u32string> random_pair(std::mt19937& rng) {
    const std::u32string a = random_text(rng, random_length(rng));
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            return {a, noisy_copy(rng, a)};
        case 1:
            return {noisy_copy(rng, a), a};
        default:
            return {a, random_text(rng, random_length(rng))};
    }
}

double oracle_score(Scorer scorer, const std::u32string& a, const std::u32string& b, double c) {
    switch (scorer) {
        case Scorer::ratio:
            return oracle::ratio(a, b, c);
        case Scorer::partial_ratio:
            return oracle::partial_ratio(a, b, c);
        case Scorer::token_sort_ratio:
            return oracle::token_sort_ratio(a, b, c);
        case Scorer::token_set_ratio:
            return oracle::token_set_ratio(a, b, c);
        case Scorer::wratio:
            return oracle::wratio(a, b, c);
    }
    return -1.0;
}

std::string hex(const std::u32string& s) {
    std::ostringstream out;
    for (char32_t c : s) out << std::hex << static_cast<unsigned>(c) << ' ';
    return out.str();
}

TEST(fuzz_differential, MatchesPlainDefinitionAtAndAroundEveryScore) {
    const Scorer scorers[] = {Scorer::ratio, Scorer::partial_ratio, Scorer::token_sort_ratio,
                              Scorer::token_set_ratio, Scorer::wratio};
    std::mt19937 rng(20240611);
    size_t failures = 0;
    std::ostringstream report;
    report.precision(17);
    for (int pair = 0; pair < 2000; ++pair) {
        const auto [a, b] = random_pair(rng);
        const fuzz::PreparedText prepared_b(b);
        for (Scorer scorer : scorers) {
            const double exact = oracle_score(scorer, a, b, 0.0);
            std::vector<double> cutoffs{0.0,
                                        exact,
                                        std::nextafter(exact, -1.0),
                                        std::nextafter(exact, 200.0),
                                        100.0,
                                        std::nextafter(100.0, 200.0)};
            if (exact == 0.0) cutoffs.insert(cutoffs.end(), {1e-12, 50.0});
            const fuzz::CachedScorer cached(scorer, a);
            for (double c : cutoffs) {
                const double want = oracle_score(scorer, a, b, c);
                const double plain = fuzz::score(scorer, a, b, c);
                const double fast = cached.score(prepared_b, c);
                if (plain == want && fast == want) continue;
                if (++failures <= 10)
                    report << "scorer " << static_cast<int>(scorer) << " a=[" << hex(a) << "] b=["
                           << hex(b) << "] cutoff " << c << ": want " << want << " plain " << plain
                           << " cached " << fast << "\n";
            }
        }
    }
    EXPECT_EQ(failures, 0u) << report.str();
}

// partial_ratio looks both ways only for equal lengths, so argument order never matters.
TEST(fuzz_differential, PartialRatioIsSymmetric) {
    std::mt19937 rng(7);
    for (int pair = 0; pair < 500; ++pair) {
        const auto [a, b] = random_pair(rng);
        EXPECT_EQ(fuzz::partial_ratio(a, b), fuzz::partial_ratio(b, a));
    }
}

// The parallel matrix holds, cell for cell, what the plain function gives each pair.
TEST(fuzz_differential, ScoreMatrixRowsEqualPairScores) {
    std::mt19937 rng(3);
    std::vector<std::u32string> rows;
    std::vector<fuzz::PreparedText> columns;
    for (int i = 0; i < 9; ++i) rows.push_back(random_pair(rng).first);
    for (int i = 0; i < 7; ++i) columns.emplace_back(random_pair(rng).second);
    for (Scorer scorer : {Scorer::partial_ratio, Scorer::wratio}) {
        const auto m = fuzz::score_matrix(scorer, rows, 2, 8, columns, 40.0, 3);
        ASSERT_EQ(m.size(), 6u * columns.size());
        for (size_t r = 0; r < 6; ++r)
            for (size_t c = 0; c < columns.size(); ++c)
                EXPECT_EQ(
                    m[r * columns.size() + c],
                    static_cast<float>(fuzz::score(scorer, rows[r + 2], columns[c].text, 40.0)));
    }
}

// Broken UTF-8 still scores: each bad byte stands for one U+FFFD.
TEST(fuzz_differential, DecodesUtf8AndReplacesBadBytes) {
    EXPECT_EQ(decode_utf8("a\xC3\xA7\xD0\xB6\xE6\x97\xA5\xF0\x9F\x98\x80"),
              U"a\u00e7\u0436\u65e5\U0001F600");
    EXPECT_EQ(decode_utf8("\xC0\xAF|\xED\xA0\x80|\xE6\x97"),
              U"\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD");
    EXPECT_EQ(fuzz::ratio("caf\xC3", "caf\xC3"), 100.0);
}

}  // namespace
}  // namespace vf
