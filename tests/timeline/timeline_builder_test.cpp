/*
 * Tests TimelineBuilder on subtitle blocks. The fixture turns each Block into a subtitle and a
 * match record, over a folder that holds only 1.jpg, 2.jpg and 3.jpg. The tests compare the built
 * clips by scene and times, check that clips copy the stored match and leave the inputs unchanged,
 * and work through split_fraction. They also check that refinement, when switched on and given
 * scene texts, moves cuts inside blocks.
 */
#include "timeline/timeline_builder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "matching/code_points.h"
#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// One subtitle block and its match: scene 0 leaves the block unmatched.
struct Block {
    double start;
    double end;
    int scene = 0;
    std::string text = {};
    std::string image = {};  // defaults to "<scene>.jpg"
    // Sets manual and clears matched, so such a block is usable only if manual matches count.
    bool manual = false;
};

struct Expected {
    int scene;
    double start;
    double end;
};

class TimelineBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only these three files exist, so a match naming "gone.jpg" resolves to nothing.
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
            test::write_file(fs::path(dir_.path().toStdString()) / name, "x");
        }
        images_ = scan_images(dir_.path().toStdString());
    }

    void feed(const std::vector<Block>& blocks) {
        subtitles_.clear();
        matches_.clear();
        int index = 1;
        for (const Block& b : blocks) {
            Subtitle s;
            s.index = index++;
            s.start = b.start;
            s.end = b.end;
            // Indexes start at 1. Blocks without text get "block <index>", and normalized is
            // simply a copy of the text.
            s.text = b.text.empty() ? "block " + std::to_string(s.index) : b.text;
            s.normalized = s.text;
            subtitles_.push_back(s);
            MatchResult m;
            m.subtitle_index = s.index;
            if (b.scene > 0) {
                m.scene_number = b.scene;
                m.image = b.image.empty() ? std::to_string(b.scene) + ".jpg" : b.image;
                m.matched = !b.manual;
                m.manual = b.manual;
                // Scores are 80 plus the scene number, so scene 1 gives 81.
                m.score = 80.0 + b.scene;
            }
            matches_.push_back(m);
        }
    }

    TimelineData build(const TimelineBuilder& builder, double audio,
                       const std::vector<Scene>& scenes = {}) const {
        // With the default empty scene list there are no scene texts, so no refinement can take
        // place.
        return builder.build(subtitles_, matches_, images_, audio, scenes);
    }

    static void expect_clips(const TimelineData& timeline, const std::vector<Expected>& expected) {
        ASSERT_EQ(timeline.clips.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(timeline.clips[i].scene, expected[i].scene);
            EXPECT_NEAR(timeline.clips[i].start, expected[i].start, 1e-9);
            EXPECT_NEAR(timeline.clips[i].end, expected[i].end, 1e-9);
        }
    }

    QTemporaryDir dir_;
    ImageMap images_;
    std::vector<Subtitle> subtitles_;
    std::vector<MatchResult> matches_;
};

TEST_F(TimelineBuilderTest, CutsFallOnSubtitleBoundaries) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        double audio;
        std::vector<Expected> clips;
        double duration;
    };
    // In the first case, the unmatched block 2-4 stays inside scene 1's clip, scene 2 starts at 6,
    // and the last clip runs to the audio length of 10. When the audio is shorter than the blocks
    // (5 against 6), the duration follows the last block.
    const std::vector<Case> cases = {
        {"unmatched block keeps the image",
         {{0, 2, 1}, {2, 4}, {4, 6, 1}, {6, 8, 2}},
         10,
         {{1, 0, 6}, {2, 6, 10}},
         10},
        {"nothing before the first usable block",
         {{1.5, 2, 1}, {2, 4}, {4, 6, 1}, {6, 8, 2}},
         10,
         {{1, 1.5, 6}, {2, 6, 10}},
         10},
        {"image that resolves to no file",
         {{0, 2, 1}, {2, 4, 2, "", "gone.jpg"}, {4, 6, 3}},
         0,
         {{1, 0, 4}, {3, 4, 6}},
         6},
        {"no audio: the last block ends the timeline",
         {{0, 2, 1}, {2, 3.5, 2}},
         0,
         {{1, 0, 2}, {2, 2, 3.5}},
         3.5},
        {"zero-length last block lasts a millisecond",
         {{0, 2, 1}, {2, 2, 2}},
         0,
         {{1, 0, 2}, {2, 2, 2.001}},
         2.001},
        {"returning scene opens a new clip",
         {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}},
         0,
         {{1, 0, 1}, {2, 1, 2}, {1, 2, 3}},
         3},
        {"an unmatched gap does not split a scene",
         {{0, 1, 1}, {1, 2}, {2, 3, 1}},
         0,
         {{1, 0, 3}},
         3},
        {"blocks out of order are sorted by start",
         {{4, 6, 2}, {0, 2, 1}, {2, 4, 1}},
         5,
         {{1, 0, 4}, {2, 4, 6}},
         6},
        {"manual matches are usable",
         {{0, 1, 1}, {1, 2, 3, "", "", true}},
         0,
         {{1, 0, 1}, {3, 1, 2}},
         2},
        {"no usable block gives no clip", {{0, 1}, {1, 2}}, 4, {}, 4},
        {"no subtitles at all", {}, 0, {}, 0},
    };
    // false turns refinement off, so every cut stays on a block start.
    const TimelineBuilder builder(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.blocks);
        const TimelineData timeline = build(builder, c.audio);
        expect_clips(timeline, c.clips);
        EXPECT_NEAR(timeline.duration, c.duration, 1e-9);
    }
}

TEST_F(TimelineBuilderTest, ClipsCarryTheMatchAsStored) {
    // Scene 1 comes back after scene 2, which gives three clips. The first block's image is stored
    // as "01.JPG", even though the folder holds 1.jpg.
    feed({{0, 1, 1, "Hello there", "01.JPG"}, {1, 2, 2}, {2, 3, 1, "", "01.JPG"}});
    const auto before_subtitles = subtitles_;
    const auto before_matches = matches_;
    const TimelineData timeline = build(TimelineBuilder(), 0);
    ASSERT_EQ(timeline.clips.size(), 3u);
    // The stored image name, not the file it resolves to.
    EXPECT_EQ(timeline.clips[0].image, "01.JPG");
    EXPECT_EQ(timeline.clips[0].subtitle, "Hello there");
    EXPECT_DOUBLE_EQ(timeline.clips[0].score, 81.0);
    std::set<std::string> ids;
    for (const Clip& clip : timeline.clips) ids.insert(clip.id);
    // Every clip gets its own id.
    EXPECT_EQ(ids.size(), 3u);
    // Building must not change the subtitles or matches it reads.
    EXPECT_EQ(subtitles_, before_subtitles);
    EXPECT_EQ(matches_, before_matches);
}

TEST(TimelineBuilderSplit, FractionOfTheBlockWhereTheNextSceneBegins) {
    const std::u32string prev = U"the cat sat on the mat today";
    const std::u32string next = U"a dog ran into the house quickly";
    const auto fraction = TimelineBuilder::split_fraction(U"mat today a dog ran", prev, next);
    ASSERT_TRUE(fraction);
    // "mat today" is 9 characters, the blank after it spans 9 to 10, and its middle 9.5 is divided
    // by the window's 19 characters.
    EXPECT_DOUBLE_EQ(*fraction, 9.5 / 19.0);
    // Collapsed whitespace counts as single blanks.
    EXPECT_EQ(TimelineBuilder::split_fraction(U"  mat\ttoday   a dog ran ", prev, next), fraction);

    EXPECT_FALSE(TimelineBuilder::split_fraction(U"today", prev, next));  // one word
    EXPECT_FALSE(TimelineBuilder::split_fraction(U"mat today a dog ran", U"", next));
    EXPECT_FALSE(TimelineBuilder::split_fraction(U"mat today a dog ran", prev, U""));
    // Words of one scene only never split.
    EXPECT_FALSE(TimelineBuilder::split_fraction(U"ran into the house", prev, next));
    EXPECT_FALSE(TimelineBuilder::split_fraction(U"sat on the mat today", prev, next));
}

// The early cut uses fraction 0.5 of block 4-8, which gives 6. The late cut puts 28.5 over the 34
// characters of the first block times 4 s. The unmatched block 1.0-1.1 gives 16.5/22 = 0.75, so
// 1.075. The too-close case would land at 0.975, and the block 4-4.04 would move the cut by only
// 0.02 s.
TEST_F(TimelineBuilderTest, RefinementMovesCutsInsideBlocks) {
    std::vector<Scene> scenes(2);
    scenes[0].number = 1;
    scenes[0].normalized = "the cat sat on the mat today";
    scenes[1].number = 2;
    scenes[1].normalized = "a dog ran into the house quickly";
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::vector<Expected> clips;
    };
    const std::vector<Case> cases = {
        {"early cut: the opening block still ends the previous scene",
         {{0, 4, 1, "the cat sat on the"},
          {4, 8, 2, "mat today a dog ran"},
          {8, 12, 2, "into the house quickly"}},
         {{1, 0, 6}, {2, 6, 12}}},
        {"late cut: the next scene already began in the block before",
         {{0, 4, 1, "the cat sat on the mat today a dog"}, {4, 8, 2, "ran into the house quickly"}},
         {{1, 0, 28.5 / 34.0 * 4.0}, {2, 28.5 / 34.0 * 4.0, 8}}},
        {"late cut from an unmatched block",
         {{0.9, 0.95, 1, "the cat sat"},
          {1.0, 1.1, 0, "on the mat today a dog"},
          {3, 5, 2, "ran into the house quickly"}},
         {{1, 0.9, 1.075}, {2, 1.075, 5}}},
        {"a cut too close to the previous clip start stays",
         {{0.9, 0.95, 1, "the cat sat"},
          {0.9, 1.0, 0, "on the mat today a dog"},
          {3, 5, 2, "ran into the house quickly"}},
         {{1, 0.9, 3}, {2, 3, 5}}},
        {"a shift below 50 ms is not applied",
         {{0, 4, 1, "the cat sat on the"},
          {4, 4.04, 2, "mat today a dog ran"},
          {5, 8, 2, "into the house quickly"}},
         {{1, 0, 4}, {2, 4, 8}}},
    };
    const TimelineBuilder refining;
    const TimelineBuilder plain(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.blocks);
        expect_clips(build(refining, 0, scenes), c.clips);
        // Without refinement, or without scene texts, the cut stays on the block start.
        double opening = 0.0;
        // The unrefined cut is expected at the start of the first scene-2 block, for example 3 in
        // the unmatched-block cases.
        for (const Block& b : c.blocks) {
            if (b.scene == 2) {
                opening = b.start;
                break;
            }
        }
        for (const TimelineData& unrefined : {build(plain, 0, scenes), build(refining, 0)}) {
            ASSERT_EQ(unrefined.clips.size(), 2u);
            EXPECT_DOUBLE_EQ(unrefined.clips[1].start, opening);
        }
    }
}

}  // namespace
}  // namespace vf
