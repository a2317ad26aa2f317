#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include "matching/match_explanation.h"
#include "matching/scene_matcher.h"
#include "models/project.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/match_table_model.h"
#include "ui/widget_app.h"

namespace vf {
namespace {

// Six subtitles, every even one confidently matched, the odd ones unmatched; subtitle 5
// has no match record at all.
Project review_project() {
    Project p;
    for (int n = 1; n <= 3; ++n) p.scenes.push_back({n, "scene", std::to_string(n) + ".png", ""});
    for (int i = 0; i < 6; ++i) {
        p.subtitles.push_back({i, i * 2.0, i * 2.0 + 2.0, "words " + std::to_string(i), ""});
        if (i == 5) continue;
        MatchResult m;
        m.subtitle_index = i;
        m.scene_number = i % 3 + 1;
        m.score = i % 2 ? 30.0 : 95.0;
        m.matched = i % 2 == 0;
        p.matches.push_back(m);
    }
    return p;
}

struct ChangedRows {
    std::vector<std::pair<int, int>> ranges;
    explicit ChangedRows(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             ranges.emplace_back(from.row(), to.row());
                         });
    }
};

TEST(InspectorRefresh, OneChangedMatchUpdatesItsRowOnly) {
    test::ensure_widget_app();
    Project project = review_project();
    InspectorPanel panel;
    panel.set_project(&project);
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(panel.table()->model());
    ASSERT_NE(proxy, nullptr);
    QAbstractItemModel* rows = proxy->sourceModel();
    panel.status_filter()->setCurrentIndex(panel.status_filter()->findData(QString(REVIEW_FILTER)));
    ASSERT_EQ(proxy->rowCount(), 3);  // subtitles 1, 3 and 5
    ChangedRows changed(rows);

    // The user takes subtitle 3's scene as right: it leaves the review list.
    project.match_for_subtitle(3)->manual = true;
    panel.refresh_subtitle(3);
    EXPECT_EQ(changed.ranges, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(rows->index(3, MatchTableModel::Status).data(MatchTableModel::STATUS_ROLE), "MANUAL");
    EXPECT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(panel.review_queue().size(), 2u);

    // A record that did not exist before (an override of subtitle 5) is found too.
    MatchResult added;
    added.subtitle_index = 5;
    added.scene_number = 2;
    added.score = 99.0;
    added.manual = true;
    project.matches.push_back(added);
    panel.refresh_subtitle(5);
    EXPECT_EQ(changed.ranges.back(), (std::pair<int, int>{5, 5}));
    EXPECT_EQ(rows->index(5, MatchTableModel::Status).data(MatchTableModel::STATUS_ROLE), "MANUAL");
    EXPECT_EQ(proxy->rowCount(), 1);

    // An index no row has changes nothing.
    panel.refresh_subtitle(42);
    EXPECT_EQ(changed.ranges.size(), 2u);
}

// A clip edit changes no match record, but the text filter also reads the picture the
// timeline shows under each row: a row follows its clip into or out of the filter.
TEST(InspectorRefresh, AClipsNewPictureMovesItsRowsThroughTheTextFilter) {
    test::ensure_widget_app();
    Project project = review_project();
    for (int n = 0; n < 3; ++n) {
        Clip clip;
        clip.scene = n + 1;
        clip.image = std::to_string(n + 1) + ".png";
        clip.start = n * 4.0;
        clip.end = clip.start + 4.0;
        project.timeline.clips.push_back(clip);
    }
    InspectorPanel panel;
    panel.set_project(&project);
    const QAbstractItemModel* shown = panel.table()->model();
    panel.text_filter()->setText("lighthouse");
    ASSERT_EQ(shown->rowCount(), 0);
    ChangedRows changed(
        qobject_cast<QSortFilterProxyModel*>(panel.table()->model())->sourceModel());

    // Only the rows under the changed clip are filtered again.
    project.timeline.clips[1].image = "lighthouse.png";  // under subtitles 2 and 3
    panel.refresh_clips();
    EXPECT_EQ(shown->rowCount(), 2);
    EXPECT_EQ(changed.ranges, (std::vector<std::pair<int, int>>{{2, 3}}));
    project.timeline.clips[1].image = "2.png";
    panel.refresh_clips();
    EXPECT_EQ(shown->rowCount(), 0);
    // A drag that moves the cut under subtitle 3 to the clip of subtitles 4 and 5.
    project.timeline.clips[1].end = 6.5;
    project.timeline.clips[2].start = 6.5;
    project.timeline.clips[2].image = "lighthouse at dusk.png";
    panel.refresh_clips();
    EXPECT_EQ(changed.ranges.back(), (std::pair<int, int>{3, 5}));
    EXPECT_EQ(shown->rowCount(), 3);
    project.timeline.clips[2].image = "3.png";
    panel.refresh_clips();
    EXPECT_EQ(shown->rowCount(), 0);

    // Without a text filter every row stays listed and reads the new picture.
    panel.text_filter()->clear();
    project.timeline.clips[2].image = "storm.png";
    panel.refresh_clips();
    ASSERT_EQ(shown->rowCount(), 6);
    EXPECT_EQ(shown->index(4, MatchTableModel::Image).data().toString(), "storm.png");
}

// A long story's scenes are prepared on a worker thread after the project arrives: a row
// explained before that shows its match at once and its runners-up as pending, then fills
// them in by itself.
TEST(InspectorRefresh, ALongStorysRunnersUpFillInOnceItsScenesArePrepared) {
    test::ensure_widget_app();
    const std::vector<std::string> words = {"keeper", "lamp", "storm", "boat", "black", "water",
                                            "stair",  "bell", "gull",  "rope", "tide",  "mist"};
    Project project;
    for (int n = 1; n <= 800; ++n) {
        std::string text;
        for (int k = 0; k < 6; ++k)
            text += (k ? " " : "") + words[(n * 7 + k * k * n) % words.size()];
        project.scenes.push_back({n, text, "", text + " " + std::to_string(n)});
    }
    project.subtitles.push_back(
        {0, 0.0, 2.0, "the keeper and the lamp", "the keeper and the lamp"});
    MatchResult match;
    match.subtitle_index = 0;
    match.scene_number = 5;
    match.score = 80.0;
    match.matched = true;
    project.matches.push_back(match);
    const SceneMatcher matcher;
    const MatchExplanation expected =
        explain_match(matcher, project.subtitles[0], project.scenes, &match);
    ASSERT_FALSE(expected.runners_up.empty());

    InspectorPanel panel;
    panel.set_matcher(&matcher);
    panel.set_project(&project);
    ASSERT_TRUE(panel.select_row(0));
    const QString pending = panel.explanation()->toPlainText();
    EXPECT_TRUE(pending.contains("Scene 5")) << pending.toStdString();
    EXPECT_TRUE(pending.contains(QString::fromUtf8("Runners-up: …"))) << pending.toStdString();

    const QString filled =
        "Runners-up: Scene " + QString::number(expected.runners_up[0].scene_number);
    QTRY_VERIFY_WITH_TIMEOUT(panel.explanation()->toPlainText().contains(filled), 20000);
    EXPECT_FALSE(panel.explanation()->toPlainText().contains(QString::fromUtf8("…")));
}

}  // namespace
}  // namespace vf
