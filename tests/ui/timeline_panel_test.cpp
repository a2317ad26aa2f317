// The panel around the timeline canvas: toolbar, scroll bar and status line in step.
#include "ui/widgets/timeline/timeline_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "timeline_widget_support.h"

namespace vf {
namespace {

using test::clip_of;
using test::EditorProject;

// The panel is built once per test around a two-clip project, with a subtitle at 0.5-1.5 s and a
// 120 s duration.
class TimelinePanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_widget_app(); }
    void SetUp() override {
        panel.resize(LABEL_W + 800, 280);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.set_context(&p.model, &p.stack, &p.project.images, nullptr, 30);
        panel.set_subtitles({{1, 0.5, 1.5, "The first words", ""}});
        panel.set_duration(120);
    }
    // Scroll bar units are whole milliseconds, truncated: 12.3456 s gives 12345.
    int ms(double seconds) const { return static_cast<int>(seconds * 1000); }

    // Declared before the panel, so the panel is destroyed before the model, stack and images it
    // points to.
    EditorProject p{{clip_of(0, 2, 1, "1.png"), clip_of(2, 4, 2, "2.png")}, 120};
    TimelinePanel panel;
};

TEST_F(TimelinePanelTest, ScrollBarFollowsSizeZoomAndOffset) {
    TimelineCanvas* canvas = panel.canvas();
    QScrollBar* bar = panel.scrollbar();
    EXPECT_EQ(bar->pageStep(), ms(canvas->visible_seconds()));
    EXPECT_EQ(bar->maximum(), ms(canvas->max_offset()));
    const int old_page = bar->pageStep();
    // A narrower panel shows fewer seconds, so the page step must change with it.
    panel.resize(LABEL_W + 400, 280);
    // Lets the resize reach the canvas and the scroll bar before reading them.
    QCoreApplication::processEvents();
    EXPECT_NE(bar->pageStep(), old_page);
    EXPECT_EQ(bar->pageStep(), ms(canvas->visible_seconds()));
    EXPECT_EQ(bar->maximum(), ms(canvas->max_offset()));

    canvas->set_offset(12.3456);
    EXPECT_EQ(bar->value(), 12345);
    QSignalSpy offsets(canvas, &TimelineCanvas::offsetChanged);
    // 5000 ms moves the canvas to 5 s, and the canvas does not emit offsetChanged back.
    bar->setValue(5000);
    EXPECT_DOUBLE_EQ(canvas->offset(), 5.0);
    EXPECT_EQ(offsets.count(), 0);  // no echo back to the scroll bar

    const double pps = canvas->pps();
    // Zoom in multiplies px/s by 1.5 and zoom out divides it back.
    panel.zoom_in_button()->click();
    EXPECT_NEAR(canvas->pps(), pps * 1.5, 1e-9);
    EXPECT_EQ(bar->pageStep(), ms(canvas->visible_seconds()));
    EXPECT_EQ(bar->value(), ms(canvas->offset()));
    panel.zoom_out_button()->click();
    EXPECT_NEAR(canvas->pps(), pps, 1e-9);
    // Fit sets the zoom to fit_pps() and scrolls back to 0.
    panel.fit_button()->click();
    EXPECT_NEAR(canvas->pps(), canvas->fit_pps(), 1e-9);
    EXPECT_EQ(canvas->offset(), 0.0);
    EXPECT_EQ(bar->maximum(), ms(canvas->max_offset()));
}

TEST_F(TimelinePanelTest, StatusSnapSwitchAndForwardedRequests) {
    panel.set_playhead(1.0, false);
    const QString status = panel.status_label()->text();
    // At 1 s on a 30 fps grid: frame 30, inside clip 1 (0-2) and inside the subtitle (0.5-1.5).
    EXPECT_TRUE(status.startsWith("0:00:01.000   Frame 30   Scene 1 (1.png)   "))
        << status.toStdString();
    EXPECT_TRUE(status.contains("The first words"));

    EXPECT_TRUE(panel.canvas()->snap_enabled());
    panel.snap_box()->setChecked(false);
    EXPECT_FALSE(panel.canvas()->snap_enabled());

    QSignalSpy seek(&panel, &TimelinePanel::seekRequested);
    QSignalSpy selection(&panel, &TimelinePanel::selectionChanged);
    QSignalSpy shuttle(&panel, &TimelinePanel::shuttleRequested);
    // x is 10 px past time 0 and y = 10 is the ruler, so the click seeks.
    QTest::mouseClick(panel.canvas(), Qt::LeftButton, {}, QPoint(LABEL_W + 10, 10));
    QTest::keyClick(panel.canvas(), Qt::Key_L);
    EXPECT_EQ(seek.count(), 1);
    EXPECT_EQ(shuttle.count(), 1);
    // Clearing the model's project with nothing selected must not emit a selection change.
    p.model.set_project(nullptr);  // nothing was selected: no selection change
    EXPECT_EQ(selection.count(), 0);
}

}  // namespace
}  // namespace vf
