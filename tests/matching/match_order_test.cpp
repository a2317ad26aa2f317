// Order pruning and rescue on small hand-built timelines of blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "matching/scene_matcher.h"

namespace vf {
namespace {

// A block: its text and the scene it is matched to (0: unmatched); `manual` marks an
// override.
struct Block {
    std::string text;
    int scene = 0;
    bool manual = false;
};

struct Timeline {
    std::vector<Subtitle> subtitles;
    std::vector<MatchResult> results;
};

Timeline timeline_of(const std::vector<Block>& blocks) {
    Timeline t;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int index = static_cast<int>(i);
        t.subtitles.push_back(
            Subtitle{index, i * 2.0, i * 2.0 + 2.0, blocks[i].text, blocks[i].text});
        MatchResult r;
        r.subtitle_index = index;
        if (blocks[i].scene != 0) {
            r.scene_number = blocks[i].scene;
            r.image = std::to_string(blocks[i].scene) + ".png";
            r.score = 80.0 + index;
            r.matched = true;
            r.manual = blocks[i].manual;
        }
        t.results.push_back(r);
    }
    return t;
}

struct PruneCase {
    const char* name;
    std::vector<Block> blocks;
    std::vector<bool> kept;
};

TEST(SceneMatcherPrune, KeepsHeaviestNonFallingChain) {
    const std::string three = "one two three";
    const std::vector<PruneCase> cases{
        {"stray far scene",
         {{three, 1}, {three, 2}, {three, 9}, {three, 3}, {three, 4}},
         {true, true, false, true, true}},
        {"manual far scene wins",
         {{three, 1}, {three, 2}, {three, 9, true}, {three, 3}, {three, 4}},
         {true, true, true, false, false}},
        {"equal totals keep the earlier", {{three, 2}, {three, 1}}, {true, false}},
        {"longer block outweighs",
         {{"a", 1}, {"a b c d e f g h i j", 5}, {"a", 2}, {"a", 3}},
         {true, true, false, false}},
        {"repeats and unmatched gaps",
         {{three, 1}, {three, 1}, {three, 0}, {three, 2}, {three, 2}},
         {true, true, false, true, true}},
    };
    for (const auto& c : cases) {
        Timeline t = timeline_of(c.blocks);
        const std::vector<MatchResult> before = t.results;
        int expected_dropped = 0;
        const int dropped = SceneMatcher().prune_nonmonotonic(t.subtitles, t.results);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const MatchResult& r = t.results[i];
            EXPECT_EQ(r.scene_number, before[i].scene_number) << c.name;
            EXPECT_EQ(r.score, before[i].score) << c.name;
            if (c.blocks[i].scene == 0) {
                EXPECT_FALSE(r.matched) << c.name;
                EXPECT_FALSE(r.scores.contains("pruned_nonmonotonic")) << c.name;
                continue;
            }
            EXPECT_EQ(r.matched, c.kept[i]) << c.name << " block " << i;
            if (!c.kept[i]) {
                ++expected_dropped;
                EXPECT_EQ(r.scores.get("pruned_nonmonotonic"), r.score) << c.name;
            }
        }
        EXPECT_EQ(dropped, expected_dropped) << c.name;
    }
}

// The chain pruning keeps must be the one the plain quadratic recurrence defines:
// heaviest chain of non-decreasing scenes, the earliest predecessor and end on ties.
std::vector<bool> reference_chain(const std::vector<Block>& blocks) {
    std::vector<size_t> taken;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].scene != 0) taken.push_back(i);
    const size_t n = taken.size();
    std::vector<long long> best(n);
    std::vector<long long> pred(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const Block& b = blocks[taken[i]];
        const long long weight =
            b.manual ? 1000000000LL
                     : static_cast<long long>(1 + std::count(b.text.begin(), b.text.end(), ' '));
        best[i] = weight;
        for (size_t j = 0; j < i; ++j) {
            if (blocks[taken[j]].scene <= b.scene && best[j] + weight > best[i]) {
                best[i] = best[j] + weight;
                pred[i] = static_cast<long long>(j);
            }
        }
    }
    std::vector<bool> kept(blocks.size(), false);
    if (n == 0) return kept;
    for (long long at = std::max_element(best.begin(), best.end()) - best.begin(); at >= 0;
         at = pred[static_cast<size_t>(at)])
        kept[taken[static_cast<size_t>(at)]] = true;
    for (size_t i : taken)
        if (blocks[i].manual) kept[i] = true;
    return kept;
}

TEST(SceneMatcherPrune, AgreesWithQuadraticChainOnRandomTimelines) {
    std::mt19937 random(20261216);
    const std::vector<std::string> texts{"a", "a b", "a b c", "a b c d e"};
    for (int round = 0; round < 300; ++round) {
        std::vector<Block> blocks(random() % 40);
        const int scenes = 1 + static_cast<int>(random() % 12);
        for (Block& b : blocks) {
            b.text = texts[random() % texts.size()];
            b.scene = static_cast<int>(random() % (scenes + 1));
            b.manual = b.scene != 0 && random() % 20 == 0;
        }
        Timeline t = timeline_of(blocks);
        SceneMatcher().prune_nonmonotonic(t.subtitles, t.results);
        const std::vector<bool> kept = reference_chain(blocks);
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(t.results[i].matched, kept[i]) << "round " << round << " block " << i;
    }
}

struct RescueCase {
    const char* name;
    std::vector<std::pair<int, std::string>> scenes;
    std::vector<Block> blocks;
    std::vector<int> expected_scene;        // per block, 0: unmatched
    std::vector<const char*> expected_key;  // per block, the rescue key it must carry
    int rescued;
};

TEST(SceneMatcherRescue, PlacesScenesAndAlignsStarts) {
    const std::string sailors = "the sailors slept below deck";
    const std::string storm = "the storm broke the mast in two";
    const std::string lantern = "a lantern swung in the wind";
    const std::string cook = "the cook sang an old song";
    const std::string farmer = "the farmer walked to the barn with his old dog";
    const std::string morning = "the morning sun rose over the hills and the birds began to sing";
    const std::vector<RescueCase> cases{
        {"scene split over two noisy blocks is placed by the joined text",
         {{1, sailors}, {2, "quixby zephyx jovial wyvern"}, {3, storm}},
         {{"the sailors slept", 1},
          {"below deck", 1},
          {"and the old men said quixby zep"},
          {"hicks jo vial came home at last"},
          {"the storm broke the mast", 3},
          {"in two", 3}},
         {1, 1, 2, 0, 3, 3},
         {"", "", "rescued_partial", "", "", ""},
         1},
        {"two unplaced scenes between the same neighbours, in order",
         {{1, sailors}, {2, lantern}, {3, cook}, {4, storm}},
         {{sailors, 1}, {lantern}, {cook}, {storm, 4}},
         {1, 2, 3, 4},
         {"", "rescued_partial", "rescued_partial", ""},
         2},
        {"a later scene is never placed before an earlier rescued one",
         {{1, sailors}, {2, lantern}, {3, cook}, {4, storm}},
         {{sailors, 1}, {cook}, {lantern}, {storm, 4}},
         {1, 0, 2, 4},
         {"", "", "rescued_partial", ""},
         1},
        {"no room between the neighbours",
         {{1, sailors}, {2, lantern}, {3, storm}},
         {{sailors, 1}, {storm, 3}, {lantern}},
         {1, 3, 0},
         {"", "", ""},
         0},
        {"start moves back over the unmatched opening block",
         {{1, farmer}, {2, morning}},
         {{"the farmer walked to the barn", 1},
          {"with his old dog", 1},
          {"the morning sun"},
          {"rose over the hills", 2},
          {"and the birds began to sing", 2}},
         {1, 1, 2, 2, 2},
         {"", "", "rescued_start_align", "", ""},
         0},
        // "and the cow" shares enough common words with the next scene to pass the
        // threshold, but it is the closing of the scene before.
        {"closing block of the previous scene stays out of the next one",
         {{1, farmer + " and the cow"}, {2, morning}},
         {{"the farmer walked to the barn", 1},
          {"with his old dog", 1},
          {"and the cow"},
          {"the morning sun rose over the hills", 2},
          {"and the birds began to sing", 2}},
         {1, 1, 0, 2, 2},
         {"", "", "", "", ""},
         0},
    };
    for (const auto& c : cases) {
        std::vector<Scene> scenes;
        for (const auto& [number, text] : c.scenes)
            scenes.push_back(Scene{number, text, std::to_string(number) + ".png", text});
        Timeline t = timeline_of(c.blocks);
        const SceneMatcher matcher;
        EXPECT_EQ(matcher.rescue(t.subtitles, scenes, t.results), c.rescued) << c.name;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const MatchResult& r = t.results[i];
            const int want = c.expected_scene[i];
            EXPECT_EQ(r.matched, want != 0) << c.name << " block " << i;
            if (want == 0) continue;
            EXPECT_EQ(r.scene_number, want) << c.name << " block " << i;
            EXPECT_EQ(r.image, std::to_string(want) + ".png") << c.name;
            const std::string key = c.expected_key[i];
            if (key.empty()) continue;
            EXPECT_EQ(r.scores.get(key), r.score) << c.name << " block " << i;
            EXPECT_GE(r.score, matcher.rescue_threshold) << c.name;
        }
    }
}

}  // namespace
}  // namespace vf
