#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "matching/code_points.h"
#include "matching/match_explanation.h"
#include "matching/match_search.h"
#include "matching/scene_matcher.h"
#include "utils/text.h"

namespace vf {
namespace {

// Every scene scored in full, best first, earlier scenes first on equal scores.
std::vector<RunnerUp> scored_in_full(const SceneMatcher& matcher, const std::string& subtitle,
                                     const std::vector<Scene>& scenes, std::optional<int> excluded,
                                     size_t count) {
    std::vector<RunnerUp> all;
    for (const Scene& scene : scenes) {
        if (scene.normalized.empty() || (excluded && scene.number == *excluded)) continue;
        const double v = matcher.composite_score(subtitle, scene.normalized);
        if (v > 0) all.push_back({scene.number, v});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const RunnerUp& a, const RunnerUp& b) { return a.score > b.score; });
    all.resize(std::min(all.size(), count));
    return all;
}

// A small vocabulary so that scenes share words; repeated texts give equal scores, and
// the scenes sharing most words with a subtitle often come late in the story.
std::vector<Scene> story(std::mt19937& rng) {
    const std::vector<std::string> words = {"keeper", "lamp",  "storm", "boat", "black",
                                            "water",  "stair", "bell",  "gull", "rope",
                                            "şimdi",  "sonra", "ığdır", "the",  "of"};
    std::uniform_int_distribution<size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> length(1, 9);
    std::vector<Scene> scenes;
    for (int n = 1; n <= 160; ++n) {
        std::string text;
        if (n % 9 == 0 && !scenes.empty()) {
            text = scenes[static_cast<size_t>(n / 3)].text;  // an earlier scene again
        } else if (n % 23 != 0) {                            // every 23rd has no words
            for (int k = length(rng); k > 0; --k)
                text += (text.empty() ? "" : " ") + words[word(rng)];
        }
        scenes.push_back({n, text, std::to_string(n) + ".png", normalize_text(text)});
    }
    return scenes;
}

TEST(SceneCandidates, ClosestScenesEqualScoringEverySceneInFull) {
    std::mt19937 rng(5);
    const SceneMatcher matcher;
    const std::vector<Scene> scenes = story(rng);
    const SceneCandidates candidates(scenes);
    for (int trial = 0; trial < 60; ++trial) {
        const std::string subtitle = scenes[rng() % scenes.size()].normalized + " " +
                                     scenes[rng() % scenes.size()].normalized;
        const std::optional<int> excluded =
            trial % 3 ? std::optional<int>(static_cast<int>(rng() % 160) + 1) : std::nullopt;
        for (size_t count : {1u, 2u, 5u}) {
            const auto expected = scored_in_full(matcher, subtitle, scenes, excluded, count);
            const auto found = best_scenes(subtitle, candidates, excluded, count);
            ASSERT_EQ(found.size(), expected.size()) << subtitle;
            for (size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(found[k].scene_number, expected[k].scene_number) << subtitle << " #" << k;
                EXPECT_EQ(found[k].score, expected[k].score) << subtitle << " #" << k;
            }
        }
    }
}

// A long story of invented words, as the benchmark's: most scenes share no word with a
// subtitle and are far from holding it, so the shortcuts that skip scoring them decide
// nearly every scene.
TEST(SceneCandidates, ClosestScenesOfALongStoryEqualScoringEverySceneInFull) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> vocabulary(300);
    for (std::string& w : vocabulary)
        for (int k = 3 + static_cast<int>(rng() % 7); k > 0; --k)
            w += static_cast<char>(letter(rng));
    std::vector<Scene> scenes;
    for (int n = 1; n <= 400; ++n) {
        std::string text;
        for (int k = 0; k < 20; ++k) text += (k ? " " : "") + vocabulary[rng() % vocabulary.size()];
        scenes.push_back({n, text, "", normalize_text(text + " " + std::to_string(n))});
    }
    const SceneMatcher matcher;
    const SceneCandidates candidates(scenes);
    for (int trial = 0; trial < 40; ++trial) {
        const Scene& source = scenes[rng() % scenes.size()];
        const size_t cut = source.normalized.find(' ', source.normalized.size() / 2);
        const std::string subtitle =
            trial % 2 ? source.normalized.substr(0, cut) : source.normalized.substr(cut + 1);
        const std::optional<int> excluded =
            trial % 3 ? std::optional<int>(source.number) : std::nullopt;
        const auto expected = scored_in_full(matcher, subtitle, scenes, excluded, 2);
        const auto found = best_scenes(subtitle, candidates, excluded, 2);
        ASSERT_EQ(found.size(), expected.size()) << subtitle;
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].scene_number, expected[k].scene_number) << subtitle << " #" << k;
            EXPECT_EQ(found[k].score, expected[k].score) << subtitle << " #" << k;
        }
    }
}

// Told that two texts share no word, the composite skips comparing their word lists and
// must come to the same answer at every target: texts of near and far lengths (both ways
// WRatio goes), repeated words, letters beyond ASCII.
TEST(SceneCandidates, CompositeToldOfNoSharedWordIsUnchanged) {
    const std::pair<const char*, const char*> pairs[] = {
        {"keeper lamp", "keepers lamps"},
        {"storm storm boat", "stormy boats on water"},
        {"ığdır sonra", "ığdırlı sonraki gün şimdi"},
        {"bell", "bells ringing over the black water of the harbour at night"},
    };
    for (const auto& [subtitle, scene] : pairs) {
        const match_detail::PreparedQuery query(decode_utf8(normalize_text(subtitle)));
        const match_detail::PreparedText text(decode_utf8(normalize_text(scene)));
        ASSERT_FALSE(share_a_word(query.words, text.words)) << subtitle;
        for (double target = 0.0; target <= 100.0; target += 2.5) {
            EXPECT_EQ(match_detail::composite_reaching(query, text, target, true),
                      match_detail::composite_reaching(query, text, target))
                << subtitle << " / " << scene << " at " << target;
        }
    }
}

TEST(SceneCandidates, KnowsScenesByTheirWords) {
    const std::vector<Scene> scenes = {
        {4, "", "", "the keeper the lamp"}, {7, "", "", ""}, {9, "", "", "lamp"}};
    const SceneCandidates candidates(scenes);
    ASSERT_EQ(candidates.size(), 2u);  // a scene without words never competes
    EXPECT_EQ(candidates.number(1), 9);
    ASSERT_NE(candidates.with_word("lamp"), nullptr);
    EXPECT_EQ(*candidates.with_word("lamp"), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(*candidates.with_word("the"), std::vector<size_t>{0});  // once per scene
    EXPECT_EQ(candidates.with_word("storm"), nullptr);
}

}  // namespace
}  // namespace vf
