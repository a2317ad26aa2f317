/*
 * Checks that the figures a StatisticsTracker keeps, once feed_statistics ties it to a
 * TimelineModel, always match a full Statistics::compute over the project. One test applies 300
 * seeded random edit commands with undos and redos between them and compares after every step. The
 * other changes the project directly and sends only a bare notification or a fresh set_project,
 * then compares. The fixture rebuilds the project in place each time, so the tracker stays
 * attached through the same model.
 */
#include "timeline/statistics_feed.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUndoStack>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "images/image_discovery.h"
#include "models/statistics_tracker.h"
#include "support/test_support.h"
#include "timeline/clip_drag.h"
#include "timeline/edit_commands.h"
#include "timeline/timeline_model.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Twelve clips over six picture files (two named by number only), two subtitles and
// match records per clip; scene 7's picture does not exist.
Project picture_project(const fs::path& folder) {
    Project p;
    for (int n = 1; n <= 6; ++n) test::write_file(folder / (std::to_string(n) + ".png"), "x");
    p.images = scan_images(folder.string());
    for (int i = 0; i < 12; ++i) {
        Clip c;
        c.scene = i % 7 + 1;
        // The names mix leading zeros and extensions: i=0 gives "01.jpg", i=1 "2.png", i=3
        // "04.png". i=6 and i=13 give scene 7, which has no file.
        c.image = (i % 3 ? "" : "0") + std::to_string(i % 7 + 1) + (i % 2 ? ".png" : ".jpg");
        c.start = i * 2.0;
        c.end = c.start + 2.0;
        p.timeline.clips.push_back(c);
        for (int k = 0; k < 2; ++k) {
            const int index = 2 * i + k;
            // Two one-second subtitles per clip, starting at the clip start and one second later.
            p.subtitles.push_back({index, c.start + k, c.start + k + 1, "words", "words"});
            MatchResult m;
            m.subtitle_index = index;
            m.scene_number = c.scene;
            // Scores rise by 1.37 per index, and every fifth record (index 0, 5, 10, ...) is left
            // unmatched, so the counts are not uniform.
            m.score = 60.0 + index * 1.37;
            m.matched = index % 5 != 0;
            p.matches.push_back(m);
        }
    }
    for (int n = 1; n <= 7; ++n)
        p.scenes.push_back({n, "words", std::to_string(n) + ".png", "words"});
    p.timeline.duration = 24.0;
    return p;
}

// A model over the picture project, with the statistics fed from it.
class StatisticsFeedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
    // The project is set on the model before feed_statistics runs, so the tracker starts from a
    // filled project.
    void SetUp() override {
        give_fresh_project();
        feed_statistics(model, tracker);
    }
    void give_fresh_project() {
        project = picture_project(fs::path(dir.path().toStdString()));
        model.set_project(&project);
    }

    QTemporaryDir dir;
    Project project;
    StatisticsTracker tracker;
    // Declared after project, so it is destroyed first and never outlives the project it points
    // to.
    TimelineModel model;
};

QUndoCommand* random_edit(TimelineModel& model, Project& project, std::mt19937& rng) {
    auto any = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // A copy, so the clip's values are not lost when the command changes the model.
    const Clip pick = model.clips()[any(model.clips().size())];
    const Subtitle& sub = project.subtitles[any(project.subtitles.size())];
    const MatchResult& match = *project.match_for_subtitle(sub.index);
    // Picks from 1.png to 8.png. 7.png and 8.png are not among the files written.
    const std::string picture = std::to_string(any(8) + 1) + ".png";
    switch (any(7)) {
        case 0:
            return new SetClipTimesCommand(model, pick.id, pick.start, pick.end, pick.start + 0.5,
                                           pick.end + 0.5);
        case 1:
            return new ReplaceImageCommand(model, pick.id, pick.image, picture);
        case 2:
            return new DeleteClipCommand(model, pick);
        case 3:
            return new DuplicateClipCommand(model, pick);
        case 4: {
            Clip piece = pick;
            piece.id = new_clip_id();
            // The inserted piece starts halfway through pick and keeps pick's end.
            piece.start = (pick.start + pick.end) / 2;
            piece.image = picture;
            return new InsertClipCommand(model, piece, pick.id, pick.end, piece.start, "Insert");
        }
        case 5:
            return new OverrideMatchCommand(model, match, static_cast<int>(any(7)) + 1, picture,
                                            sub.start, sub.end, sub.text);
        default:
            // Unmatched records have no scene, so 2 is used for them.
            return new AcceptMatchCommand(model, match, match.scene_number.value_or(2), picture);
    }
}

// The kept figures equal a full count after every push, undo and redo of a long run of
// mixed edits, including undos several steps back.
TEST_F(StatisticsFeedTest, KeptFiguresEqualAFullCountAfterEveryCommand) {
    QUndoStack stack;
    // A fixed seed, so a failing edit number always points to the same sequence.
    std::mt19937 rng(11);
    auto check = [&](const char* step, int edit) {
        ASSERT_EQ(tracker.current(), Statistics::compute(project)) << step << " of edit " << edit;
    };
    check("start", 0);
    // Stops once every clip is deleted, because picking a clip needs at least one.
    for (int edit = 1; edit <= 300 && !model.clips().empty(); ++edit) {
        stack.push(random_edit(model, project, rng));
        check("push", edit);
        // Every fourth edit, up to three undos, then redo all the way back, checking after each
        // step.
        if (edit % 4 == 0) {
            for (int back = 0; back < 3 && stack.canUndo(); ++back) {
                stack.undo();
                check("undo", edit);
            }
            while (stack.canRedo()) {
                stack.redo();
                check("redo", edit);
            }
        }
    }
}

// Changes that come without detail: a cancelled drag, matches changed in place, and a
// project given again with new content (as a build does with the same project object).
TEST_F(StatisticsFeedTest, ChangesWithoutDetailAreCountedAgain) {
    const std::vector<std::pair<const char*, std::function<void(Project&, TimelineModel&)>>>
        changes = {
            {"cancelled drag",
             [](Project& p, TimelineModel& m) {
                 // Copying the first clip's image onto the last changes the image figures without
                 // any command running.
                 p.timeline.clips.back().image = p.timeline.clips.front().image;
                 m.notify_clips_changed();
             }},
            {"matches changed in place",
             [](Project& p, TimelineModel& m) {
                 // Record 0 starts unmatched (0 % 5 == 0), so marking it matched changes the
                 // counts.
                 p.matches.front().matched = true;
                 m.notify_matches_changed();
             }},
            {"project given again",
             [](Project& p, TimelineModel& m) {
                 p.images.erase("1.png");
                 p.scenes.pop_back();
                 p.timeline.clips.resize(3);
                 m.set_project(&p);
             }},
        };
    for (const auto& [what, change] : changes) {
        // Each change starts from a freshly built project, so the changes do not add up across
        // iterations.
        give_fresh_project();
        const Statistics before = tracker.current();
        change(project, model);
        // Makes sure each change really moves the figures, so the equality on the next line is not
        // trivially true.
        EXPECT_NE(Statistics::compute(project), before) << what << " changes the figures";
        EXPECT_EQ(tracker.current(), Statistics::compute(project)) << what;
    }
}

}  // namespace
}  // namespace vf
