// Commands left on a history whose project was rebuilt or reloaded underneath them: they
// find their clip and match again by id when they run, and one whose target is gone
// changes nothing and drops out of the history.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "timeline/edit_commands.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::TimelineFixture;

class StaleCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
};

MatchResult unmatched(int subtitle_index) {
    MatchResult m;
    m.subtitle_index = subtitle_index;
    return m;
}

// The project as a reload gives it: the same subtitles, fresh match records and clips with
// new ids. The previous lists stay alive in `old_*`, so a command still holding them
// would write there instead of into the project.
struct Reload {
    std::vector<MatchResult> old_matches;
    std::vector<Clip> old_clips;

    explicit Reload(TimelineFixture& f) {
        old_matches = std::move(f.project.matches);
        old_clips = std::move(f.project.timeline.clips);
        f.project.matches = {unmatched(1), unmatched(2)};
        f.project.timeline.clips = {make_clip(10, 20, "a.png"), make_clip(20, 30, "b.png")};
        f.model.set_project(&f.project);
    }
};

TEST_F(StaleCommandsTest, OverrideAfterReloadTouchesNeitherOldNorNewData) {
    TimelineFixture f({make_clip(10, 20, "a.png"), make_clip(20, 30, "b.png")});
    f.project.subtitles = {Subtitle{1, 12, 14, "m", ""}, Subtitle{2, 14, 16, "n", ""}};
    f.project.matches = {unmatched(1), unmatched(2)};
    f.stack.push(
        new OverrideMatchCommand(f.model, f.project.matches[0], 9, "new.png", 12, 14, "m"));
    ASSERT_EQ(f.project.matches[0].scene_number, 9);
    f.stack.undo();

    Reload reload(f);
    const auto after_reload = test::state_of(f.project);
    const std::vector<MatchResult> old_matches = reload.old_matches;
    f.stack.redo();  // the clip it splits is gone: nothing happens
    EXPECT_TRUE(test::state_of(f.project) == after_reload);
    EXPECT_EQ(reload.old_matches, old_matches);
    EXPECT_EQ(f.stack.count(), 0) << "a command whose clip is gone leaves the history";
}

TEST_F(StaleCommandsTest, OverrideFindsItsMatchByIdAfterTheListMoved) {
    // A gap override (no clip to split) after the match list was replaced by an equal one:
    // the project's record is the one changed.
    TimelineFixture f({make_clip(0, 5, "a.png")});
    f.project.subtitles = {Subtitle{1, 12, 14, "m", ""}};
    f.project.matches = {unmatched(1)};
    auto* command =
        new OverrideMatchCommand(f.model, f.project.matches[0], 9, "new.png", 12, 14, "m");
    std::vector<MatchResult> old = std::move(f.project.matches);
    f.project.matches = {unmatched(0), unmatched(1)};
    f.stack.push(command);
    EXPECT_FALSE(old[0].scene_number);
    EXPECT_EQ(f.project.matches[1].scene_number, 9);
    EXPECT_TRUE(f.project.matches[1].manual);
    EXPECT_FALSE(f.project.matches[0].manual);
    f.stack.undo();
    EXPECT_EQ(f.project.matches[1], unmatched(1));
}

struct GoneCase {
    const char* name;
    std::function<QUndoCommand*(TimelineModel&, const Clip&)> make;
};

TEST_F(StaleCommandsTest, ClipCommandsWhoseClipIsGoneDoNothing) {
    const std::vector<GoneCase> cases = {
        {"move",
         [](TimelineModel& m, const Clip& c) {
             return new SetClipTimesCommand(m, c.id, c.start, c.end, c.start + 1, c.end + 1);
         }},
        {"replace image",
         [](TimelineModel& m, const Clip& c) {
             return new ReplaceImageCommand(m, c.id, c.image, "other.png");
         }},
        {"delete", [](TimelineModel& m, const Clip& c) { return new DeleteClipCommand(m, c); }},
        {"duplicate",
         [](TimelineModel& m, const Clip& c) { return new DuplicateClipCommand(m, c); }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f({make_clip(0, 4, "a.png"), make_clip(4, 8, "b.png")});
        const Clip target = f.model.clips()[0];
        QUndoCommand* command = c.make(f.model, target);
        Reload reload(f);
        const auto after_reload = test::state_of(f.project);
        f.stack.push(command);
        EXPECT_TRUE(test::state_of(f.project) == after_reload);
        EXPECT_EQ(f.stack.count(), 0);
    }
}

}  // namespace
}  // namespace vf
