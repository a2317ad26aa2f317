/*
 * Runs OverrideMatchCommand over a fixed timeline (a.png 10-20, b.png 20-30, a gap 30-40, c.png
 * 40-50) with one match record pointed at the first subtitle of each case. Each case checks three
 * things: the mode the command picks when it is built, the whole clip list after a round trip, and
 * the rewritten match record. The last signal must be "matches", and one more undo must give back
 * the original record. A second test follows clip ids through push, undo and redo, then overrides
 * the same subtitle again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "timeline/edit_commands.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::SignalLog;
using test::TimelineFixture;

// The length a too-short override piece is stretched to: in ShortPieceLengthened the piece
// 12-12.01 becomes 12 to 12+M, and the a.png tail starts at 12+M.
constexpr double M = MIN_CLIP_SECONDS;

struct Piece {
    double start;
    double end;
    std::string image;
    std::string subtitle;
};

struct OverrideCase {
    const char* name;
    std::vector<Subtitle> subtitles;  // the first one is overridden
    // When given, this decides where the override piece ends: in GivenNextStartWins it is 17, so
    // the piece runs 12-17 even though subtitle 2 starts at 14.
    std::optional<double> next_start;
    OverrideMode mode;
    std::vector<Piece> expected;  // the whole timeline afterwards
};

// gtest prints the parameter with this, so a failure names the case rather than dumping its bytes.
void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

// a.png 10-20 "sa", b.png 20-30 "sb", a gap 30-40, c.png 40-50 "sc".
std::vector<Clip> base_clips() {
    // The 30-40 gap is where the Insert cases land. The fourth argument matches the scenes checked
    // below: a.png is scene 1.
    return {make_clip(10, 20, "a.png", 1, "sa"), make_clip(20, 30, "b.png", 2, "sb"),
            make_clip(40, 50, "c.png", 3, "sc")};
}

Subtitle sub(int index, double start, double end, const char* text) {
    return Subtitle{index, start, end, text, ""};
}

// Every case leaves b.png and c.png as they were, because each override falls inside a.png or in a
// gap.
const Piece B{20, 30, "b.png", "sb"};
const Piece C{40, 50, "c.png", "sc"};

class OverrideMatchTest : public ::testing::TestWithParam<OverrideCase> {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
};

TEST_P(OverrideMatchTest, CutsTimelineAndReplaysExactly) {
    const OverrideCase& c = GetParam();
    TimelineFixture f(base_clips());
    f.project.subtitles = c.subtitles;
    MatchResult match;
    // The starting record has scene 1, a.png, score 42.5 and is not matched. The test later checks
    // that the score survives and that undo brings back this exact value.
    match.subtitle_index = c.subtitles[0].index;
    match.scene_number = 1;
    match.image = "a.png";
    match.score = 42.5;
    match.matched = false;
    f.project.matches = {match};
    const Subtitle& s = c.subtitles[0];

    SignalLog log(f.model);
    // The subtitle's own times and text are passed in. next_start is passed only where a case sets
    // it.
    auto* command = new OverrideMatchCommand(f.model, f.project.matches[0], 9, "new.png", s.start,
                                             s.end, s.text, c.next_start);
    EXPECT_EQ(command->mode(), c.mode);
    // Decided at construction: nothing moves before the push.
    EXPECT_EQ(f.project.timeline.clips.size(), 3u);
    f.round_trip(command);

    const std::vector<Clip>& clips = f.model.clips();
    ASSERT_EQ(clips.size(), c.expected.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE("clip " + std::to_string(i));
        EXPECT_NEAR(clips[i].start, c.expected[i].start, 1e-9);
        EXPECT_NEAR(clips[i].end, c.expected[i].end, 1e-9);
        EXPECT_EQ(clips[i].image, c.expected[i].image);
        EXPECT_EQ(clips[i].subtitle, c.expected[i].subtitle);
        // Pieces built from the override carry score 100. Every other clip, including tails cut
        // from a.png, keeps 80.
        const bool is_override = clips[i].image == "new.png";
        EXPECT_EQ(clips[i].score, is_override ? 100.0 : 80.0);
        // Scene numbers are checked only where the case decides them: 9 for the override and 1 for
        // what is left of a.png.
        if (is_override || clips[i].image == "a.png") {
            EXPECT_EQ(clips[i].scene, is_override ? 9 : 1);
        }
    }
    // The override replaces scene and image and marks the record matched and manual, but leaves
    // the original score of 42.5 alone.
    const MatchResult& m = f.project.matches[0];
    EXPECT_EQ(m.scene_number, 9);
    EXPECT_EQ(m.image, "new.png");
    EXPECT_TRUE(m.matched);
    EXPECT_TRUE(m.manual);
    EXPECT_EQ(m.score, 42.5);
    ASSERT_FALSE(log.events.empty());
    // The match signal must arrive after any clip signals from the same step.
    EXPECT_EQ(log.events.back(), "matches");
    // In MatchOnly, as in GapTooShort where only 0.02 s is left before c.png at 40, the clips are
    // left alone and no clip signal is sent.
    if (c.mode == OverrideMode::MatchOnly) {
        EXPECT_EQ(log.count("clips"), 0);
    } else {
        EXPECT_GE(log.count("clips"), 3);  // at least one per push, undo and redo
    }

    // The round trip ends with the command applied, so one undo has to restore the record as it
    // was before the override.
    f.stack.undo();
    EXPECT_EQ(f.project.matches[0], match);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverrideMatchTest,
    ::testing::Values(
        OverrideCase{"AtClipStartWithTail",
                     {sub(1, 10, 13, "one"), sub(2, 13, 16, "two")},
                     std::nullopt,
                     OverrideMode::Split,
                     {{10, 13, "new.png", "one"}, {13, 20, "a.png", "two"}, B, C}},
        OverrideCase{"NoSliverBefore",
                     {sub(1, 10.02, 13, "one"), sub(2, 13, 16, "two")},
                     std::nullopt,
                     OverrideMode::Split,
                     {{10, 13, "new.png", "one"}, {13, 20, "a.png", "two"}, B, C}},
        OverrideCase{"NoSliverAfter",
                     {sub(1, 15, 19.98, "x"), sub(2, 19.98, 21, "y")},
                     std::nullopt,
                     OverrideMode::Split,
                     {{10, 15, "a.png", "sa"}, {15, 20, "new.png", "x"}, B, C}},
        OverrideCase{
            "MiddleWithTail",
            {sub(1, 12, 14, "m"), sub(2, 14, 16, "n"), sub(3, 16, 18, "o")},
            std::nullopt,
            OverrideMode::Split,
            {{10, 12, "a.png", "sa"}, {12, 14, "new.png", "m"}, {14, 20, "a.png", "n"}, B, C}},
        OverrideCase{
            "GivenNextStartWins",
            {sub(1, 12, 14, "m"), sub(2, 14, 16, "n")},
            17.0,
            OverrideMode::Split,
            {{10, 12, "a.png", "sa"}, {12, 17, "new.png", "m"}, {17, 20, "a.png", "sa"}, B, C}},
        OverrideCase{"LastInClip",
                     {sub(1, 15, 17, "last")},
                     std::nullopt,
                     OverrideMode::Split,
                     {{10, 15, "a.png", "sa"}, {15, 20, "new.png", "last"}, B, C}},
        OverrideCase{"ShortPieceLengthened",
                     {sub(1, 12, 12.01, "q"), sub(2, 12.01, 13, "r")},
                     std::nullopt,
                     OverrideMode::Split,
                     {{10, 12, "a.png", "sa"},
                      {12, 12 + M, "new.png", "q"},
                      {12 + M, 20, "a.png", "sa"},
                      B,
                      C}},
        OverrideCase{"GapTooShort",
                     {sub(1, 39.98, 41, "tiny")},
                     std::nullopt,
                     OverrideMode::MatchOnly,
                     {{10, 20, "a.png", "sa"}, B, C}},
        OverrideCase{"GapEndsAtNextClip",
                     {sub(1, 32, 45, "gap")},
                     std::nullopt,
                     OverrideMode::Insert,
                     {{10, 20, "a.png", "sa"}, B, {32, 40, "new.png", "gap"}, C}},
        OverrideCase{"GapPieceLengthened",
                     {sub(1, 32, 32.01, "blip")},
                     std::nullopt,
                     OverrideMode::Insert,
                     {{10, 20, "a.png", "sa"}, B, {32, 32 + M, "new.png", "blip"}, C}},
        OverrideCase{"BeforeFirstClip",
                     {sub(1, 2, 5, "intro")},
                     std::nullopt,
                     OverrideMode::Insert,
                     {{2, 5, "new.png", "intro"}, {10, 20, "a.png", "sa"}, B, C}},
        OverrideCase{"AfterLastClip",
                     {sub(1, 55, 55.01, "end")},
                     std::nullopt,
                     OverrideMode::Insert,
                     {{10, 20, "a.png", "sa"}, B, C, {55, 55 + M, "new.png", "end"}}}),
    [](const ::testing::TestParamInfo<OverrideCase>& info) {
        return std::string(info.param.name);
    });

TEST(OverrideMatchReplay, UndoRestoresCoveringClipAndRedoReusesIds) {
    test::ensure_gui_app();
    TimelineFixture f(base_clips());
    f.project.subtitles = {sub(1, 12, 14, "m"), sub(2, 14, 16, "n")};
    MatchResult match;
    match.subtitle_index = 1;
    f.project.matches = {match};
    // A copy of a.png 10-20, taken before the push, to compare against after the undo.
    const Clip covering = f.model.clips()[0];

    auto* command =
        new OverrideMatchCommand(f.model, f.project.matches[0], 9, "new.png", 12, 14, "m");
    f.stack.push(command);
    // The subtitle 12-14 lies inside a.png, so two new clips are prepared: the piece and the tail.
    // The head is the covering clip itself, shortened.
    ASSERT_EQ(command->prepared_clips().size(), 2u);
    const std::string piece = command->prepared_clips()[0].id;
    const std::string tail = command->prepared_clips()[1].id;
    EXPECT_NE(piece, tail);
    EXPECT_NE(tail, covering.id);

    f.stack.undo();
    EXPECT_EQ(f.model.clips()[0], covering);
    EXPECT_EQ(f.model.duration(), 50.0);
    f.stack.redo();
    // Redo puts back the same ids as the first push, and the covering clip keeps its own id while
    // ending at 12.
    EXPECT_EQ(f.model.clips()[1].id, piece);
    EXPECT_EQ(f.model.clips()[2].id, tail);
    EXPECT_EQ(f.model.clips()[0].id, covering.id);
    EXPECT_EQ(f.model.clips()[0].end, 12.0);
    EXPECT_TRUE(test::model_consistent(f.model, true));

    // Overriding the same subtitle again recolours the piece that now covers it.
    f.round_trip(
        new OverrideMatchCommand(f.model, f.project.matches[0], 4, "again.png", 12, 14, "m"));
    // The second override changes the image of the existing piece instead of cutting again. That
    // leaves five clips: head, piece, tail, b.png and c.png.
    EXPECT_EQ(f.model.clip_by_id(piece)->image, "again.png");
    EXPECT_EQ(f.model.clips().size(), 5u);
}

}  // namespace
}  // namespace vf
