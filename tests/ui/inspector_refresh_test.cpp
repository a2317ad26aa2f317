#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>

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

    project.timeline.clips[1].image = "lighthouse.png";  // under subtitles 2 and 3
    panel.refresh_clips();
    EXPECT_EQ(shown->rowCount(), 2);
    project.timeline.clips[1].image = "2.png";
    panel.refresh_clips();
    EXPECT_EQ(shown->rowCount(), 0);

    // Without a text filter every row stays listed and reads the new picture.
    panel.text_filter()->clear();
    project.timeline.clips[2].image = "storm.png";
    panel.refresh_clips();
    ASSERT_EQ(shown->rowCount(), 6);
    EXPECT_EQ(shown->index(4, MatchTableModel::Image).data().toString(), "storm.png");
}

}  // namespace
}  // namespace vf
