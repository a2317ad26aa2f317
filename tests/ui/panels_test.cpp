/*
 * Tests the inspector, scene chooser, search, statistics and console panels one at a time, against
 * a small hand-built project or hand-set values. The tests cover per-status cell text, colours and
 * tooltips, the way the status and text filters combine, clicks turning into seek and override
 * signals, and log records from other threads reaching the console within a bounded size. Each
 * test first makes sure the widget application exists. Each project is declared before the panel
 * or dialog that reads it, so it outlives them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <thread>

#include "i18n/i18n.h"
#include "models/project.h"
#include "models/statistics.h"
#include "ui/panels/console_panel.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/scene_chooser_dialog.h"
#include "ui/panels/search_panel.h"
#include "ui/panels/statistics_panel.h"
#include "ui/widget_app.h"
#include "utils/log.h"

namespace vf {
namespace {

// Three subtitles: matched to scene 1, manual to scene 2, and one with no match record.
Project small_project() {
    // Scene 12 has no clip, and image 7.png is in the image map but belongs to no scene; subtitle
    // 2, from 4 to 6 s, has no match record and falls inside the second clip, which runs from 2 to
    // 6 s.
    Project p;
    p.scenes = {{1, "The old lighthouse", "1.png", ""},
                {2, "A storm came", "2.png", ""},
                {12, "Morning at last", "12.png", ""}};
    p.subtitles = {{0, 0.0, 2.0, "The old lighthouse stood", ""},
                   {1, 2.0, 4.0, "Then a storm", ""},
                   {2, 4.0, 6.0, "Nobody knows", ""}};
    // Match a is automatic and has a score breakdown under "ratio"; match b is marked manual.
    MatchResult a;
    a.subtitle_index = 0;
    a.scene_number = 1;
    a.score = 91.25;
    a.image = "1.png";
    a.matched = true;
    a.scores.set("ratio", 88.0);
    MatchResult b;
    b.subtitle_index = 1;
    b.scene_number = 2;
    b.score = 40.0;
    b.image = "2.png";
    b.manual = true;
    p.matches = {a, b};
    Clip c1;
    c1.scene = 1;
    c1.image = "1.png";
    c1.start = 0.0;
    c1.end = 2.0;
    Clip c2 = c1;
    c2.scene = 2;
    c2.image = "2.png";
    c2.start = 2.0;
    c2.end = 6.0;
    p.timeline.clips = {c1, c2};
    p.images = {{"1.png", "/i/1.png"}, {"2.png", "/i/2.png"}, {"7.png", "/i/7.png"}};
    return p;
}

TEST(InspectorPanel, RowsShowStatusAndFiltersCombine) {
    test::ensure_widget_app();
    Project project = small_project();
    InspectorPanel panel;
    panel.set_project(&project);
    QAbstractItemModel* model = panel.table()->model();
    // There is one row per subtitle, including the subtitle with no match record.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(panel.count_text(), "3 rows");
    // The subtitle without a match record: the scene and image the timeline shows there
    // (the second clip runs on to 6 s), no score.
    EXPECT_EQ(model->index(2, 3).data().toString(), "Scene 2");
    EXPECT_EQ(model->index(2, 5).data().toString(), "2.png");
    EXPECT_EQ(model->index(2, 4).data().toString(), QString::fromUtf8("—"));
    EXPECT_EQ(model->index(2, 6).data().toString(), "UNMATCHED");
    EXPECT_EQ(model->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(85, 40, 40));
    // The score is shown with one decimal place, and the tooltip lists its breakdown from scores.
    EXPECT_EQ(model->index(0, 4).data().toString(), "91.3");
    EXPECT_EQ(model->index(0, 4).data(Qt::ToolTipRole).toString(), "ratio: 88.0");

    // Only subtitle 1, the one with the manual match, is left.
    panel.status_filter()->setCurrentIndex(3);  // MANUAL
    EXPECT_EQ(model->rowCount(), 1);
    // The text filter also matches the image column and ignores case, so "2.PNG" keeps the row
    // whose image is 2.png.
    QTest::keyClicks(panel.text_filter(), "2.PNG");
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(panel.count_text(), "1 rows");
    // The two filters apply together: "lighthouse" matches only subtitle 0, which is not manual,
    // so no row is left; after the status filter is reset, the text filter alone keeps that one
    // row.
    panel.text_filter()->setText("lighthouse");
    EXPECT_EQ(model->rowCount(), 0);
    panel.status_filter()->setCurrentIndex(0);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST(InspectorPanel, ClickSeeksAndOverrideGoesThroughTheChooser) {
    test::ensure_widget_app();
    Project project = small_project();
    InspectorPanel panel;
    panel.set_project(&project);
    // The panel is sized and shown so that visualRect returns a real cell to click.
    panel.resize(900, 300);
    panel.show();
    QSignalSpy seek(&panel, &InspectorPanel::seekRequested);
    QSignalSpy overrides(&panel, &InspectorPanel::overrideRequested);
    EXPECT_FALSE(panel.override_button()->isEnabled());
    QTableView* table = panel.table();
    // A click on row 1 emits a seek to that subtitle's start time, 2.0, and enables the override
    // button.
    const QRect cell = table->visualRect(table->model()->index(1, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(seek.count(), 1);
    EXPECT_DOUBLE_EQ(seek.at(0).at(0).toDouble(), 2.0);
    EXPECT_TRUE(panel.override_button()->isEnabled());
    panel.set_scene_chooser([](const Project&, QWidget*) { return std::optional<int>(12); });
    QTest::mouseClick(panel.override_button(), Qt::LeftButton);
    ASSERT_EQ(overrides.count(), 1);
    EXPECT_EQ(overrides.at(0).at(0).toInt(), 1);
    EXPECT_EQ(overrides.at(0).at(1).toInt(), 12);
    // An empty optional means the choice was cancelled, and no override signal is emitted.
    panel.set_scene_chooser([](const Project&, QWidget*) { return std::optional<int>(); });
    QTest::mouseClick(panel.override_button(), Qt::LeftButton);
    EXPECT_EQ(overrides.count(), 1);
}

TEST(SceneChooserDialog, FiltersByNumberTextAndImage) {
    test::ensure_widget_app();
    Project project = small_project();
    SceneChooserDialog dialog(project);
    EXPECT_EQ(dialog.list()->count(), 3);
    // Typing the number narrows the list to a single scene, whose entry shows the number, the
    // image in brackets, and the text.
    QTest::keyClicks(dialog.filter_field(), "scene 12");
    ASSERT_EQ(dialog.list()->count(), 1);
    EXPECT_TRUE(dialog.list()->item(0)->text().startsWith("Scene 12  [12.png]  Morning"));
    dialog.list()->setCurrentRow(0);
    dialog.accept();
    EXPECT_EQ(dialog.selected_scene(), 12);
}

TEST(SearchPanel, ModesListEntriesAndJump) {
    test::ensure_widget_app();
    // The interface is switched to Turkish, then set back to English before the image checks,
    // which compare English text.
    set_language("tr");
    Project project = small_project();
    SearchPanel panel;
    panel.set_project(&project);
    QListWidget* list = panel.results();
    EXPECT_EQ(list->count(), 3);
    // The English word finds scene 12 in a Turkish interface too.
    panel.field()->setText("scene 12");
    // With an empty field all three scenes were listed; the search leaves only scene 12.
    panel.search();
    ASSERT_EQ(list->count(), 1);
    // Scene 12 has no clip on the timeline, so its entry cannot be clicked.
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEnabled);  // not placed
    set_language("en");

    panel.field()->setText("");
    // The images mode lists all three images, and 7.png, used by no scene, is flagged and
    // disabled.
    panel.mode()->setCurrentIndex(2);  // Images
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "7.png  [unused]");
    EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsEnabled);

    QSignalSpy seek(&panel, &SearchPanel::seekRequested);
    panel.mode()->setCurrentIndex(1);  // Subtitles
    // Typing alone is expected to refresh the results, and the test waits up to 2 s for them.
    QTest::keyClicks(panel.field(), "storm");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 2000));
    // Emitting the click signal directly asks for a seek to the start of subtitle 1, which is 2.0.
    emit list->itemClicked(list->item(0));
    ASSERT_EQ(seek.count(), 1);
    EXPECT_DOUBLE_EQ(seek.at(0).at(0).toDouble(), 2.0);
}

TEST(StatisticsPanel, ShowsDashesThenValuesWithWarningColours) {
    test::ensure_widget_app();
    StatisticsPanel panel;
    // Before any update_stats call, every value shows an em dash.
    EXPECT_EQ(panel.value_text(0), QString::fromUtf8("—"));
    Statistics stats;
    stats.scene_count = 8;
    stats.unmatched_scenes = 2;
    stats.average_score = 83.456;
    stats.timeline_duration = 61.5;
    panel.update_stats(stats);
    EXPECT_EQ(panel.value_text(0), "8");
    // The average score is shown with two decimal places: 83.456 becomes 83.46.
    EXPECT_EQ(panel.value_text(4), "83.46");
    EXPECT_TRUE(panel.value_style(3).contains("#e06c60"));
    EXPECT_TRUE(panel.value_style(7).contains("#3fa66a"));
    // 61.5 s is written as hours:minutes:seconds.milliseconds.
    EXPECT_EQ(panel.value_text(8), "0:01:01.500");
}

TEST(ConsolePanel, ShowsRecordsFromWorkerThreadsAndStaysBounded) {
    test::ensure_widget_app();
    auto console = std::make_unique<ConsolePanel>();
    // The record is logged from another thread that is joined at once, so the console only shows
    // it after the event loop has delivered it, hence the wait.
    std::thread worker([] { get_logger("velnor-fenzo.build")->warn("from a worker <thread>"); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return console->toPlainText().contains("from a worker <thread>"); }, 2000));
    // Fifty records more than MAX_BLOCKS, after which the block count must not exceed that limit.
    for (int i = 0; i < ConsolePanel::MAX_BLOCKS + 50; ++i)
        get_logger("velnor-fenzo.ui")->info("line {}", i);
    QCoreApplication::processEvents();
    EXPECT_LE(console->blockCount(), ConsolePanel::MAX_BLOCKS);
    // After detach, and again after the panel is destroyed, logging goes on; this test passes as
    // long as neither step crashes, including when pending events are processed at the end.
    console->detach();
    get_logger("velnor-fenzo.ui")->info("after detach");
    console.reset();
    get_logger("velnor-fenzo.ui")->info("after the panel is gone");
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vf
