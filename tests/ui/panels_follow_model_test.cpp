// Every panel of the real window shows the project as it is after each kind of change
// (a new project, an edit, an undo, a filter), whatever action made the change.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <functional>

#include "controllers/project_controller.h"
#include "preview/playback_controller.h"
#include "support/test_support.h"
#include "timeline/edit_commands.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/match_table_model.h"
#include "ui/panels/search_panel.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window_harness.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Builds the real window from the four sample inputs and blocks for up to 120 s on buildFinished;
// built is false when the signal did not arrive in that time, so a test checks it before reading
// the project or the model.
struct BuiltWindow : test::WindowHarness {
    BuiltWindow() {
        const fs::path samples = test::source_dir() / "samples";
        ProjectController& c = controller();
        c.set_input(KIND_STORY, (samples / "story.txt").string());
        c.set_input(KIND_SUBTITLE, (samples / "narration.srt").string());
        c.set_input(KIND_IMAGES, (samples / "images").string());
        c.set_input(KIND_AUDIO, (samples / "narration.wav").string());
        QSignalSpy finished(&c, &ProjectController::buildFinished);
        c.build();
        built = finished.wait(120000);
    }
    Project& project() { return controller().project(); }
    TimelineModel& model() { return controller().model(); }
    QUndoStack& stack() { return controller().undo_stack(); }
    // Unsaved changes are read from a '*' anywhere in the window title.
    bool starred() { return window->windowTitle().contains('*'); }
    QString status_line() { return window->timeline().status_label()->text(); }
    // Finds the row by the subtitle index stored under SUBTITLE_INDEX_ROLE in column 0 rather than
    // by view row, so filtering cannot shift it onto another subtitle; a subtitle with no visible
    // row yields "(hidden)", which then shows up in the failed comparison.
    QString cell(int row, int column) {
        const QAbstractItemModel* table = window->inspector().table()->model();
        for (int r = 0; r < table->rowCount(); ++r) {
            const QModelIndex index = table->index(r, 0);
            if (index.data(MatchTableModel::SUBTITLE_INDEX_ROLE).toInt() == row)
                return table->index(r, column).data().toString();
        }
        return QStringLiteral("(hidden)");
    }
    bool built = false;
};

TEST(PanelsFollowTheModel, EachPanelShowsTheProjectAfterEveryKindOfChange) {
    BuiltWindow w;
    ASSERT_TRUE(w.built);
    ASSERT_GE(w.model().clips().size(), 3u);
    const fs::path saved = w.base / "saved.vfproj.json";
    // Saving first gives a clean point that undo can return to, and the assertion confirms that
    // saving clears the star.
    w.controller().save(saved.string());
    ASSERT_FALSE(w.starred());

    // The cases run in order on the same window, each change followed at once by its check, so
    // each case starts from what the previous one left; the second case, for instance, begins by
    // undoing the redo the first case ended with.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    };
    // The first cut between two scenes.
    const std::vector<Clip>& clips = w.model().clips();
    // Stops at the first clip whose scene differs from the one before it; for scenes 1, 1, 2 this
    // gives at = 2, so first is clips[1] and second is clips[2].
    std::size_t at = 1;
    while (at < clips.size() && clips[at].scene == clips[at - 1].scene) ++at;
    ASSERT_LT(at, clips.size());
    // These are copies because the edits below change the model's clips and their times.
    const Clip first = clips[at - 1];
    const Clip second = clips[at];
    ASSERT_NEAR(first.end, second.start, TIME_TOLERANCE);
    // A point three quarters of the way into the second clip; with first.end = 4 and second.end =
    // 8 it is 4 + 4 * 0.75 = 7.
    const double later_cut = first.end + (second.end - first.end) * 0.75;
    const Case cases[] = {
        {"a moved cut stars the title; undoing back to the saved state clears the star",
         [&] {
             // The roll moves the shared cut from first.end to later_cut, and undoing it returns
             // the stack to the state that was saved.
             w.stack().push(
                 new RollCutCommand(w.model(), first.id, second.id, first.end, later_cut));
             EXPECT_TRUE(w.starred());
             w.stack().undo();
         },
         [&] {
             EXPECT_FALSE(w.starred());
             w.stack().redo();
             EXPECT_TRUE(w.starred());
         }},
        {"the status line names the clip under the playhead after the cut moved past it",
         [&] {
             // With the cut back at first.end, the point 0.05 s after it lies in the second clip.
             // After the redo, the first clip reaches later_cut and covers that point, as long as
             // 0.05 is less than later_cut - first.end.
             w.stack().undo();
             w.window->playback().seek(first.end + 0.05);
             ASSERT_TRUE(w.status_line().contains("Scene " + QString::number(second.scene)));
             w.stack().redo();  // the cut moves past the playhead, which stays
         },
         [&] {
             EXPECT_TRUE(w.status_line().contains("Scene " + QString::number(first.scene)))
                 << w.status_line().toStdString();
         }},
        {"an inspector row names the scene the timeline shows for its subtitle",
         [&] { w.window->inspector().status_filter()->setCurrentIndex(0); },
         [&] {
             // The status filter is set to index 0 first, and this check relies on that leaving a
             // row for every subtitle. The clip at each subtitle's midpoint (3.0 for a subtitle
             // from 2.0 to 4.0) must match the scene and image in that subtitle's row, now that
             // the roll has moved the cut.
             for (const Subtitle& sub : w.project().subtitles) {
                 const Clip* shown = w.model().clip_at((sub.start + sub.end) / 2);
                 ASSERT_NE(shown, nullptr);
                 EXPECT_EQ(w.cell(sub.index, MatchTableModel::SceneColumn),
                           "Scene " + QString::number(shown->scene))
                     << sub.index;
                 EXPECT_EQ(w.cell(sub.index, MatchTableModel::Image),
                           QString::fromStdString(shown->image));
             }
         }},
        {"the search list shows a scene as not placed once its clips are deleted",
         [&] {
             // The search runs before the deletion, and no further search() call is made, so the
             // check shows that the result list updates itself when the model changes.
             w.window->search().mode()->setCurrentIndex(0);
             w.window->search().field()->setText(QString::fromStdString(
                 w.project().scene_by_number(first.scene)->text.substr(0, 12)));
             w.window->search().search();
             // The loop walks a copy of the clips because each DeleteClipCommand push changes the
             // model's vector while it is being iterated.
             for (const Clip& clip : std::vector<Clip>(w.model().clips()))
                 if (clip.scene == first.scene)
                     w.stack().push(new DeleteClipCommand(w.model(), clip));
         },
         [&] {
             QListWidget* results = w.window->search().results();
             ASSERT_GE(results->count(), 1);
             EXPECT_TRUE(results->item(0)->text().contains("not placed"))
                 << results->item(0)->text().toStdString();
         }},
        {"the explanation pane drops a row the filter hid",
         [&] {
             // Selecting a row first fills the explanation pane, so the check shows that hiding
             // the row clears it rather than the pane never having been filled.
             ASSERT_TRUE(w.window->inspector().select_row(1));
             ASSERT_FALSE(w.window->inspector().explanation()->toPlainText().contains("Select"));
             w.window->inspector().status_filter()->setCurrentIndex(3);  // MANUAL: none
         },
         [&] {
             EXPECT_TRUE(w.window->inspector().explanation()->toPlainText().startsWith(
                 "Select a subtitle"));
         }},
        {"a new project leaves no waveform and no audio name on the audio track",
         [&] {
             TimelineCanvas* canvas = w.window->timeline().canvas();
             // Waits up to 20 s for the waveform to load, so its absence afterwards is due to
             // new_project and not to a load that never finished.
             ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->has_waveform(); }, 20000));
             w.controller().new_project();
         },
         [&] {
             EXPECT_FALSE(w.window->timeline().canvas()->has_waveform());
             EXPECT_EQ(w.window->timeline().canvas()->audio_name(), QString());
         }},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop body with the description of the case.
        SCOPED_TRACE(c.what);
        c.change();
        c.check();
    }
}

}  // namespace
}  // namespace vf
