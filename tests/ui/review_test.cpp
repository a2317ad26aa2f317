// The review of doubtful cuts in the real window: a small story built for real, stepped
// through with the keys, accepted, undone, and explained.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUndoStack>
#include <filesystem>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "matching/review_queue.h"
#include "shell/app_context.h"
#include "support/test_support.h"
#include "ui/fake_prompts.h"
#include "ui/panels/explanation_html.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/match_table_model.h"
#include "ui/style.h"
#include "ui/widget_app.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"
#include "ui/window/main_window.h"
#include "ui/window_harness.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Scenes 3 and 4 open alike (subtitle 3 fits both), subtitle 4 is nonsense the rescue
// pass gives to scene 4, subtitle 6 repeats scene 1 out of order, subtitle 7 matches
// nothing. The other subtitles are clear matches.
const char* STORY = R"(Scene 1
Text: The old lighthouse stood alone on the northern cliff.
Image: 1.png

Scene 2
Text: A storm rolled in from the sea and the waves grew taller than the houses.
Image: 2.png

Scene 3
Text: The keeper rang the great bell with all his strength.
Image: 3.png

Scene 4
Text: The keeper rang the great bell with all his might.
Image: 4.png

Scene 5
Text: Morning came, and the little boat lay safe in the harbour.
Image: 5.png
)";

const char* SUBTITLES[] = {
    "The old lighthouse stood alone on the northern cliff.",
    "A storm rolled in from the sea",
    "and the waves grew taller than the houses.",
    "The keeper rang the great bell",
    "Zebras juggle quantum xylophones.",
    "Morning came, and the little boat lay safe in the harbour.",
    "the old lighthouse",
    "Zebras juggle quantum xylophones.",
};

std::string srt_time(double seconds) {
    const int ms = static_cast<int>(seconds * 1000 + 0.5);
    char out[32];
    std::snprintf(out, sizeof out, "00:00:%02d,%03d", ms / 1000, ms % 1000);
    return out;
}

struct ReviewWindow : test::WindowHarness {
    ReviewWindow() {
        write_inputs();
        window->show();
        window->activateWindow();
        // The user works in the inspector; a text field would take the letter keys.
        window->inspector().table()->setFocus();
    }
    void write_inputs() {
        test::write_file(base / "story.txt", STORY);
        std::string srt;
        for (size_t i = 0; i < std::size(SUBTITLES); ++i) {
            const double start = static_cast<double>(i) * 3.0;
            srt += std::to_string(i + 1) + "\n" + srt_time(start) + " --> " +
                   srt_time(start + 2.5) + "\n" + SUBTITLES[i] + "\n\n";
        }
        test::write_file(base / "narration.srt", srt);
        fs::create_directories(base / "images");
        for (int n = 1; n <= 5; ++n) {
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(n * 60, 160, 200));
            image.save(
                QString::fromStdString((base / "images" / (std::to_string(n) + ".png")).string()));
        }
        ASSERT_TRUE(test::make_tone_wav(base / "narration.wav", 24.0));
    }

    bool build() {
        ProjectController& c = window->controller();
        for (auto [kind, name] : {std::pair{InputKind::Story, "story.txt"},
                                  {InputKind::Subtitle, "narration.srt"},
                                  {InputKind::Audio, "narration.wav"},
                                  {InputKind::Images, "images"}})
            if (!c.set_input(kind, (base / name).string())) return false;
        QSignalSpy finished(&c, &ProjectController::buildFinished);
        c.build();
        return finished.count() > 0 || finished.wait(120000);
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key), modifiers);
    }
    InspectorPanel& inspector() { return window->inspector(); }
    std::optional<size_t> current() { return inspector().current_row(); }
    const Project& project() { return window->controller().project(); }
};

TEST(Review, StepsThroughExactlyTheDoubtfulCutsAndAcceptIsUndoable) {
    ReviewWindow w;
    ASSERT_TRUE(w.build());
    EXPECT_EQ(w.window->review_label()->text(), "4 cuts to review");
    EXPECT_TRUE(w.window->review_label()->isVisibleTo(w.window.get()));

    std::vector<size_t> visited;
    for (int step = 0; step < 5; ++step) {
        w.key(Qt::Key_N);
        ASSERT_TRUE(w.current());
        if (!visited.empty() && visited.back() == *w.current()) break;
        visited.push_back(*w.current());
        const Subtitle& sub = w.project().subtitles[*w.current()];
        // The playhead sits on the cut and the clip there is selected.
        EXPECT_NEAR(w.window->timeline().canvas()->playhead(), sub.start, 1e-3);
        const Clip* clip = w.window->controller().model().clip_at(sub.start + TIME_TOLERANCE);
        ASSERT_TRUE(clip);
        EXPECT_EQ(w.window->timeline().canvas()->selected_id(), clip->id);
    }
    EXPECT_EQ(visited, (std::vector<size_t>{3, 4, 6, 7}));
    EXPECT_EQ(w.window->statusBar()->currentMessage(), "No more cuts to review");
    w.key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(w.current(), 6u);
    w.key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(w.current(), 4u);
    w.key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(w.current(), 3u);

    // Accepting takes the row out of the queue as one undoable step.
    QUndoStack& stack = w.window->controller().undo_stack();
    const int depth = stack.count();
    const size_t clips = w.window->controller().model().clips().size();
    ASSERT_TRUE(w.inspector().accept_button()->isEnabled());
    w.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(stack.count(), depth + 1);
    EXPECT_EQ(w.window->controller().model().clips().size(), clips);
    EXPECT_TRUE(w.project().match_for_subtitle(3)->manual);
    EXPECT_FALSE(w.inspector().review_queue().contains_row(3));
    EXPECT_EQ(w.window->review_label()->text(), "3 cuts to review");
    EXPECT_FALSE(w.inspector().accept_button()->isEnabled());
    w.window->action_registry().get(ActionId::Undo)->trigger();
    EXPECT_TRUE(w.inspector().review_queue().contains_row(3));
    EXPECT_EQ(w.window->review_label()->text(), "4 cuts to review");

    // Overriding through the chooser also removes the row.
    w.inspector().set_scene_chooser([](const Project&, QWidget*) { return std::optional<int>(1); });
    w.key(Qt::Key_N);
    ASSERT_EQ(w.current(), 4u);
    QTest::mouseClick(w.inspector().override_button(), Qt::LeftButton);
    EXPECT_FALSE(w.inspector().review_queue().contains_row(4));
    EXPECT_EQ(w.window->review_label()->text(), "3 cuts to review");
}

// Opening a project while another is shown: the panels must never read the project being
// replaced after it is gone (the inspector's queue used to, and the program crashed when
// it opened a project given on its command line).
TEST(Review, OpeningAProjectOverAnotherRecountsTheQueue) {
    ReviewWindow w;
    ASSERT_TRUE(w.build());
    const std::string saved = w.window->controller().save((w.base / "built.json").string());
    w.window->controller().new_project();
    EXPECT_EQ(w.inspector().review_queue().size(), 0u);
    for (int round = 0; round < 3; ++round) {
        w.window->controller().load(saved);
        EXPECT_EQ(w.inspector().review_queue().size(), 4u);
        EXPECT_EQ(w.window->review_label()->text(), "4 cuts to review");
    }
}

TEST(Review, NeedsReviewFilterAndTheExplainedMatch) {
    ReviewWindow w;
    ASSERT_TRUE(w.build());
    QComboBox* filter = w.inspector().status_filter();
    filter->setCurrentIndex(filter->findData(QString(REVIEW_FILTER)));
    QTableView* table = w.inspector().table();
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(w.inspector().count_text(), "4 rows");

    // A click on the first listed row explains subtitle 3 against scene 3.
    const QRect cell = table->visualRect(table->model()->index(0, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w.current(), 3u);
    const QString text = w.inspector().explanation()->toPlainText();
    EXPECT_TRUE(text.contains("Scene 3")) << text.toStdString();
    EXPECT_TRUE(text.contains("Composite 95.0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Another scene scores almost as high")) << text.toStdString();
    EXPECT_TRUE(text.contains("token_set_ratio")) << text.toStdString();
    // The runner-up: scene 4 at the same composite.
    EXPECT_TRUE(text.contains("Runners-up: Scene 4 95.0")) << text.toStdString();
    const QString html = w.inspector().explanation()->toHtml();
    EXPECT_TRUE(html.contains("keeper")) << html.toStdString();
    EXPECT_TRUE(html.contains("#6b5312")) << html.toStdString();
}

// Subtitle 6 repeats scene 1 out of order: the table shows what the timeline shows there,
// and only the explanation names scene 1, as the dropped best text match.
TEST(Review, ADroppedRowShowsTheTimelinesSceneAndNamesItsBestTextMatch) {
    ReviewWindow w;
    ASSERT_TRUE(w.build());
    const Subtitle& sub = w.project().subtitles[6];
    const Clip* shown = w.window->controller().model().clip_at((sub.start + sub.end) / 2);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->scene, 1);
    ASSERT_TRUE(w.inspector().select_row(6));
    const QAbstractItemModel* table = w.inspector().table()->model();
    const int row = w.inspector().table()->currentIndex().row();
    EXPECT_EQ(table->index(row, MatchTableModel::SceneColumn).data().toString(),
              "Scene " + QString::number(shown->scene));
    EXPECT_EQ(table->index(row, MatchTableModel::Image).data().toString(),
              QString::fromStdString(shown->image));
    EXPECT_EQ(table->index(row, MatchTableModel::Score).data().toString(), QString("—"));
    const QString text = w.inspector().explanation()->toPlainText();
    EXPECT_TRUE(text.contains("No scene")) << text.toStdString();
    EXPECT_TRUE(text.contains("On the timeline: Scene " + QString::number(shown->scene)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Best text match: Scene 1, dropped as out of story order"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Composite")) << text.toStdString();
}

TEST(Review, NarrationDeparturesNameTheAddedWordsWhenKnown) {
    const struct {
        NarrationDeparture departure;
        const char* expected;
    } cases[] = {
        {{"added_before", "o", "evet"}, "narration differs: 'evet' added before 'o'"},
        {{"added_after", "cellar", "i think"}, "narration differs: 'i think' added after 'cellar'"},
        {{"added_before", "when"}, "narration differs: words added before 'when'"},
        {{"added_after", "coin"}, "narration differs: words added after 'coin'"},
        {{"dropped", "in the morning mist"}, "narration differs: 'in the morning mist' dropped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narration_departure_text(c.departure).toStdString(), c.expected);
}

// The whole window at the first doubtful cut, saved into the build folder for a person to
// look at (run under Xvfb for the real platform's fonts).
TEST(Review, ScreenshotOfAnExplainedMatch) {
    ReviewWindow w;
    // The program's own dark theme, put back afterwards for the other tests.
    QApplication* app = test::widget_app();
    const QPalette palette = app->palette();
    const QString sheet = app->styleSheet();
    apply_dark_theme(*app);
    w.window->resize(1500, 940);
    ASSERT_TRUE(w.build());
    w.key(Qt::Key_N);
    ASSERT_EQ(w.current(), 3u);
    QTest::qWait(100);
    QTextBrowser* explanation = w.inspector().explanation();
    EXPECT_GE(explanation->width(), 240);
    EXPECT_GE(explanation->height(), 120);
    const auto file = test::binary_dir() / "review-explained-match.png";
    ASSERT_TRUE(w.window->grab().save(QString::fromStdString(file.string())));
    std::printf("review screenshot: %s\n", file.string().c_str());
    app->setPalette(palette);
    app->setStyleSheet(sheet);
}

}  // namespace
}  // namespace vf
