#include "matching/char_pairs.h"

#include <gtest/gtest.h>

#include <random>

#include "matching/fuzz.h"

namespace vf {
namespace {

std::u32string random_text(std::mt19937& rng, size_t size, char32_t letters) {
    std::uniform_int_distribution<char32_t> pick(0, letters);
    std::u32string s;
    for (size_t k = 0; k < size; ++k) {
        const char32_t c = pick(rng);
        s.push_back(c == letters ? U' ' : (c % 2 ? U'a' + c : U'ğ' + c));
    }
    return s;
}

bool may_reach(std::u32string_view needle, std::u32string_view hay, double cutoff) {
    return partial_may_reach(char_pair_hashes(needle), needle.size(), CharPairSet(hay), hay.size(),
                             cutoff);
}

// The proof may only reject what the scorer rejects: needles cut from the hay and then
// edited in a few places (so that every cutoff is met by some pair), or unrelated, over
// small and large alphabets, at every cutoff.
TEST(CharPairs, NeverRejectsAPartialRatioThatReachesTheCutoff) {
    std::mt19937 rng(11);
    int rejected = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const char32_t letters = trial % 3 == 0 ? 4 : 26;
        const std::u32string hay = random_text(rng, 20 + rng() % 120, letters);
        const size_t size = 2 + rng() % (hay.size() - 2);
        std::u32string needle = trial % 4 == 0 ? random_text(rng, size, letters)
                                               : hay.substr(rng() % (hay.size() - size + 1), size);
        // Changed, dropped and added characters: a dropped one breaks two pairs.
        for (int edits = static_cast<int>(rng() % 6); edits > 0 && needle.size() > 2; --edits) {
            const size_t at = rng() % needle.size();
            const char32_t other = random_text(rng, 1, letters)[0];
            if (edits % 3 == 0)
                needle[at] = other;
            else if (edits % 3 == 1)
                needle.erase(at, 1);
            else
                needle.insert(at, 1, other);
        }
        for (double cutoff = 0.0; cutoff <= 100.0; cutoff += 0.5) {
            const double score = fuzz::partial_ratio(needle, hay, cutoff);
            if (may_reach(needle, hay, cutoff)) continue;
            ++rejected;
            ASSERT_EQ(score, 0.0) << "cutoff " << cutoff << " needle size " << needle.size();
        }
    }
    EXPECT_GT(rejected, 1000);  // the proof does reject, or the test would prove nothing
}

TEST(CharPairs, RejectsAFarNeedleAtAHighCutoffAndMakesNoClaimOtherwise) {
    const std::u32string hay = U"the keeper climbed the stair to the lamp at dusk";
    EXPECT_FALSE(may_reach(U"storm boats in the harbour", hay, 95.0));
    EXPECT_TRUE(may_reach(U"storm boats in the harbour", hay, 40.0));  // too weak to tell
    EXPECT_TRUE(may_reach(U"climbed the stair", hay, 100.0));
    // Never a claim when the needle is not the shorter text.
    EXPECT_TRUE(may_reach(hay, U"storm", 100.0));
    EXPECT_TRUE(may_reach(U"x", hay, 100.0));
}

}  // namespace
}  // namespace vf
