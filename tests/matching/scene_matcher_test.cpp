#include "matching/scene_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vf {
namespace {

Scene scene(int number, const std::string& text, const std::string& image = "") {
    return Scene{number, text, image.empty() ? std::to_string(number) + ".png" : image, text};
}

std::vector<Subtitle> subtitles_of(const std::vector<std::string>& texts) {
    std::vector<Subtitle> out;
    for (size_t i = 0; i < texts.size(); ++i)
        out.push_back(Subtitle{static_cast<int>(i), i * 2.0, i * 2.0 + 2.0, texts[i], texts[i]});
    return out;
}

TEST(SceneMatcherMatch, PicksBestSceneAndAppliesThreshold) {
    const SceneMatcher matcher;
    const auto subs = subtitles_of({"merhaba dunya", "", "the same words here", "a lonely tree"});
    const std::vector<Scene> scenes{scene(1, "merhaba dunya"), scene(2, "the same words here"),
                                    scene(3, "the same words here"),
                                    scene(4, "a lonely tree", "-")};
    std::vector<Scene> no_image = scenes;
    no_image[3].image.clear();
    const auto results = matcher.match(subs, no_image);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].scene_number, 1);
    EXPECT_EQ(results[0].score, 100.0);
    EXPECT_TRUE(results[0].matched);
    EXPECT_EQ(results[0].image, "1.png");
    EXPECT_EQ(results[0].scores.items().size(), 4u);
    // An empty block gets no scene at all.
    EXPECT_FALSE(results[1].scene_number.has_value());
    EXPECT_EQ(results[1].score, 0.0);
    EXPECT_FALSE(results[1].matched);
    // Identical scene texts: the earlier scene wins.
    EXPECT_EQ(results[2].scene_number, 2);
    // The best scene has no image: named with its score, but not matched.
    EXPECT_EQ(results[3].scene_number, 4);
    EXPECT_EQ(results[3].score, 100.0);
    EXPECT_FALSE(results[3].image.has_value());
    EXPECT_FALSE(results[3].matched);
}

TEST(SceneMatcherMatch, ScoreEqualToThresholdIsMatched) {
    const auto subs = subtitles_of({"the old keeper climbed"});
    const std::vector<Scene> scenes{scene(1, "an old keeper climbing the tower stairs at night")};
    const double score = SceneMatcher().composite_score(subs[0].normalized, scenes[0].normalized);
    ASSERT_GT(score, 0.0);
    ASSERT_LT(score, 100.0);
    EXPECT_TRUE(SceneMatcher(score).match(subs, scenes)[0].matched);
    EXPECT_FALSE(SceneMatcher(std::nextafter(score, 200.0)).match(subs, scenes)[0].matched);
}

TEST(SceneMatcherMatch, NoSceneWithTextLeavesEverythingUnmatched) {
    const auto results =
        SceneMatcher().match(subtitles_of({"one", "two"}), {Scene{1, "x", "1.png", ""}});
    for (const auto& r : results) {
        EXPECT_FALSE(r.scene_number.has_value());
        EXPECT_FALSE(r.matched);
    }
    EXPECT_TRUE(SceneMatcher().match({}, {scene(1, "a")}).empty());
}

// One scene and 501 blocks: two chunks of at most 500 rows, with progress and
// cancellation between them.
TEST(SceneMatcherMatch, ProgressAndCancellationBetweenChunks) {
    const std::vector<std::string> texts(501, "a bird sang");
    const auto subs = subtitles_of(texts);
    const std::vector<Scene> scenes{scene(1, "a bird sang on the roof")};
    std::vector<std::pair<size_t, size_t>> calls;
    const auto results = SceneMatcher().match(
        subs, scenes, [&](size_t done, size_t total) { calls.emplace_back(done, total); });
    EXPECT_EQ(results.size(), 501u);
    const std::vector<std::pair<size_t, size_t>> expected{{0, 501}, {500, 501}, {501, 501}};
    EXPECT_EQ(calls, expected);

    int asked = 0;
    EXPECT_THROW(SceneMatcher().match(subs, scenes, {}, [&] { return ++asked == 2; }),
                 MatchCancelled);
    EXPECT_EQ(asked, 2);
}

// Random stories cut into noisy blocks: every strategy must give the results of the
// exhaustive definition (best exact composite, earliest scene on ties).
struct RandomProject {
    std::vector<Scene> scenes;
    std::vector<Subtitle> subtitles;
};

RandomProject random_project(std::mt19937& rng) {
    static const std::vector<std::string> vocab{
        "the", "old",      "keeper",  "sea",  "ship",  "light", "storm", "and",
        "a",   "night",    "village", "dark", "cave",  "map",   "gold",  "river",
        "çay", "gözlük",   "şehir",   "ев",   "море",  "of",    "to",    "was",
        "his", "daughter", "letter",  "lamp", "rocks", "fog"};
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomProject p;
    std::vector<std::string> narration;
    const int scene_count = pick(3, 25);
    for (int s = 0; s < scene_count; ++s) {
        std::string text;
        const int words = pick(1, 30);
        for (int w = 0; w < words; ++w) {
            const std::string& word = vocab[pick(0, static_cast<int>(vocab.size()) - 1)];
            text += (w ? " " : "") + word;
            narration.push_back(word);
        }
        if (pick(0, 9) == 0 && !p.scenes.empty()) text = p.scenes.back().normalized;  // a repeat
        if (pick(0, 14) == 0) text.clear();                                           // no text
        p.scenes.push_back(
            Scene{s + 1, text, pick(0, 9) ? std::to_string(s + 1) + ".png" : "", text});
    }
    size_t at = 0;
    while (at < narration.size()) {
        const size_t len = static_cast<size_t>(pick(1, 9));
        std::string block;
        for (size_t k = at; k < std::min(narration.size(), at + len); ++k) {
            const int noise = pick(0, 19);
            if (noise == 0) continue;
            const std::string& word =
                noise == 1 ? vocab[pick(0, static_cast<int>(vocab.size()) - 1)] : narration[k];
            block += (block.empty() ? "" : " ") + word;
        }
        at += len;
        if (pick(0, 19) == 0) block.clear();
        const int index = static_cast<int>(p.subtitles.size());
        p.subtitles.push_back(Subtitle{index, index * 1.0, index + 1.0, block, block});
    }
    return p;
}

TEST(SceneMatcherMatch, StrategiesEqualExhaustiveDefinitionOnRandomProjects) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        const RandomProject p = random_project(rng);
        SceneMatcher exhaustive;
        exhaustive.strategy = MatchStrategy::exhaustive;
        const auto expected = exhaustive.match(p.subtitles, p.scenes);
        for (MatchStrategy strategy : {MatchStrategy::bounded, MatchStrategy::matrix}) {
            for (unsigned threads : {1u, 3u}) {
                SceneMatcher m;
                m.strategy = strategy;
                m.threads = threads;
                const auto got = m.match(p.subtitles, p.scenes);
                ASSERT_EQ(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(got[i], expected[i])
                        << "round " << round << " strategy " << static_cast<int>(strategy)
                        << " subtitle '" << p.subtitles[i].normalized << "'";
            }
        }
    }
}

}  // namespace
}  // namespace vf
