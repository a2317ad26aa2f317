// Moving a cut between touching clips (a roll), and which clip the timeline shows for a
// subtitle.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "timeline/clip_drag.h"
#include "timeline/edit_commands.h"
#include "timeline/timeline_status.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::TimelineFixture;

SnapResult no_snap(double s, const std::vector<std::string>&) {
    return {std::max(0.0, s), {}};
}

class CutRollTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
    // a 0-2 and b 2-4 touch; c 6-8 stands after a gap.
    static std::vector<Clip> three_clips() {
        return {make_clip(0, 2, "a"), make_clip(2, 4, "b"), make_clip(6, 8, "c")};
    }
    TimelineFixture f{three_clips()};
    const Clip& clip(int i) { return f.model.clips()[static_cast<std::size_t>(i)]; }
};

TEST_F(CutRollTest, OnlyAnEdgeSharedWithATouchingNeighbourRolls) {
    using M = ClipDragMode;
    struct Case {
        int clip;
        M mode;
        int partner;  // -1: none
    };
    const Case cases[] = {
        {1, M::ResizeLeft, 0},  {0, M::ResizeRight, 1},  {1, M::ResizeRight, -1},  // gap after b
        {2, M::ResizeLeft, -1},                                                    // gap before c
        {0, M::ResizeLeft, -1}, {2, M::ResizeRight, -1}, {1, M::Move, -1},
    };
    for (const Case& c : cases) {
        const Clip* partner = roll_partner(f.model, clip(c.clip), c.mode);
        if (c.partner < 0) {
            EXPECT_EQ(partner, nullptr) << c.clip << " " << static_cast<int>(c.mode);
        } else {
            ASSERT_NE(partner, nullptr) << c.clip << " " << static_cast<int>(c.mode);
            EXPECT_EQ(partner->id, clip(c.partner).id);
        }
    }
    // Touching within the project's time tolerance still counts as a cut.
    f.model.set_clip_times(clip(1).id, 2.00005, 4.0);
    EXPECT_NE(roll_partner(f.model, clip(1), M::ResizeLeft), nullptr);
}

TEST_F(CutRollTest, ARollIsOneUndoableCommandThatLeavesNoGap) {
    using M = ClipDragMode;
    struct Case {
        const char* what;
        int dragged;
        M mode;
        double grab, pointer;
        double cut;
    };
    const Case cases[] = {
        {"b's start later", 1, M::ResizeLeft, 2.0, 2.5, 2.5},
        {"b's start earlier", 1, M::ResizeLeft, 2.0, 1.25, 1.25},
        {"a's end later", 0, M::ResizeRight, 2.0, 3.0, 3.0},
        {"past b's end: b keeps 0.1 s", 0, M::ResizeRight, 2.0, 9.0, 3.9},
        {"past a's start: a keeps 0.1 s", 1, M::ResizeLeft, 2.0, -3.0, 0.1},
    };
    for (const Case& c : cases) {
        TimelineFixture f(three_clips());
        const std::string a = f.model.clips()[0].id, b = f.model.clips()[1].id;
        const Clip dragged = f.model.clips()[static_cast<std::size_t>(c.dragged)];
        ClipDragTool tool;
        tool.begin(c.mode, dragged, c.grab, roll_partner(f.model, dragged, c.mode));
        ASSERT_TRUE(tool.rolling()) << c.what;
        ASSERT_TRUE(tool.step(f.model, c.pointer, 20, no_snap)) << c.what;
        EXPECT_NEAR(f.model.clip_by_id(a)->end, c.cut, 1e-9) << c.what;  // live while held
        QSignalSpy changed(&f.model, &TimelineModel::clipsChanged);
        ASSERT_TRUE(tool.release(&f.model, &f.stack)) << c.what;
        ASSERT_EQ(f.stack.count(), 1) << c.what;
        EXPECT_EQ(f.stack.text(0), "Move Cut") << c.what;
        EXPECT_EQ(changed.count(), 1) << c.what;
        EXPECT_NEAR(f.model.clip_by_id(a)->end, c.cut, 1e-9) << c.what;
        EXPECT_EQ(f.model.clip_by_id(a)->end, f.model.clip_by_id(b)->start) << c.what;
        EXPECT_EQ(f.model.clip_by_id(a)->start, 0.0) << c.what;
        EXPECT_EQ(f.model.clip_by_id(b)->end, 4.0) << c.what;
        EXPECT_TRUE(test::model_consistent(f.model, true)) << c.what;
        f.stack.undo();
        EXPECT_EQ(f.model.clip_by_id(a)->end, 2.0) << c.what;
        EXPECT_EQ(f.model.clip_by_id(b)->start, 2.0) << c.what;
        f.stack.redo();
        EXPECT_NEAR(f.model.clip_by_id(b)->start, c.cut, 1e-9) << c.what;
    }
}

TEST_F(CutRollTest, TheCutSnapsWithoutItsOwnClipsAndCancelRestoresBoth) {
    const Clip b = clip(1);
    std::vector<std::string> excluded;
    const auto magnet_at_2_4 = [&](double, const std::vector<std::string>& ids) {
        excluded = ids;
        return SnapResult{2.4, 2.4};
    };
    ClipDragTool tool;
    tool.begin(ClipDragMode::ResizeLeft, b, 2.0,
               roll_partner(f.model, b, ClipDragMode::ResizeLeft));
    ASSERT_TRUE(tool.step(f.model, 2.45, 20, magnet_at_2_4));
    // The cut's two clips never attract it: their edges are the cut itself.
    EXPECT_EQ(excluded, (std::vector<std::string>{b.id, clip(0).id}));
    EXPECT_EQ(clip(1).start, 2.4);
    EXPECT_EQ(tool.guide(), 2.4);
    EXPECT_TRUE(tool.cancel(&f.model));
    EXPECT_EQ(clip(0).end, 2.0);
    EXPECT_EQ(clip(1).start, 2.0);
    EXPECT_EQ(f.stack.count(), 0);

    // A partner deleted under the drag stops it.
    tool.begin(ClipDragMode::ResizeLeft, clip(1), 2.0,
               roll_partner(f.model, clip(1), ClipDragMode::ResizeLeft));
    f.model.remove_clip(clip(0).id);
    EXPECT_FALSE(tool.step(f.model, 2.5, 20, no_snap));
}

TEST_F(CutRollTest, RollCommandOnAVanishedClipChangesNothing) {
    const std::string a = clip(0).id, b = clip(1).id;
    auto* command = new RollCutCommand(f.model, a, b, 2.0, 3.0);
    f.stack.push(command);
    EXPECT_EQ(f.model.clip_by_id(b)->start, 3.0);
    f.stack.undo();
    f.model.remove_clip(a);
    f.stack.redo();
    EXPECT_EQ(f.model.clip_by_id(b)->start, 2.0);  // b untouched without its partner
}

TEST(ClipShowingTest, TheClipUnderASubtitlesMiddleElseItsStart) {
    const std::vector<Clip> clips{make_clip(0, 2, "a", 1), make_clip(2, 4, "b", 2),
                                  make_clip(6, 8, "c", 3)};
    struct Case {
        double start, end;
        const char* image;  // nullptr: none
    };
    const Case cases[] = {
        {0.5, 1.5, "a"},     {1.5, 3.5, "b"},  // mostly after the cut: b
        {1.0, 2.8, "a"},                       // middle 1.9: a
        {3.5, 5.5, "b"},                       // middle in the gap: the start's clip
        {4.5, 5.5, nullptr}, {7.5, 9.0, "c"}, {9.0, 10.0, nullptr},
    };
    for (const Case& c : cases) {
        const Clip* shown = clip_showing(clips, Subtitle{1, c.start, c.end, "x", ""});
        if (!c.image) {
            EXPECT_EQ(shown, nullptr) << c.start;
            continue;
        }
        ASSERT_NE(shown, nullptr) << c.start;
        EXPECT_EQ(shown->image, c.image) << c.start;
    }
}

}  // namespace
}  // namespace vf
