// The timeline canvas driven by real mouse, wheel, key and menu events.
#include "ui/widgets/timeline/timeline_canvas.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/test_support.h"
#include "timeline_widget_support.h"

namespace vf {
namespace {

using test::clip_of;
using test::EditorProject;

// The vertical middle of the image track, so presses, hovers and right clicks land on clips rather
// than on the ruler or the subtitle and audio tracks.
constexpr int Y_CLIP = IMAGE_TRACK.top + IMAGE_TRACK_H / 2;

// Three clips a 0-2, b 2-4, c 6-8 on a canvas at 100 px/s from time 0: x = 86 + 100 t.
class TimelineCanvasTest : public ::testing::Test {
protected:
    // Runs once before any test in the suite, so an application object exists before the first
    // widget is built.
    static void SetUpTestSuite() { test::ensure_widget_app(); }

    // Tests that loop over cases call this again by hand; reassigning the two pointers destroys
    // the previous project and canvas, so each case starts from a, b, c and an empty undo stack.
    void SetUp() override {
        p = std::make_unique<EditorProject>(std::vector<Clip>{
            clip_of(0, 2, 1, "1.png"), clip_of(2, 4, 2, "2.png"), clip_of(6, 8, 3, "3.png")});
        canvas = std::make_unique<TimelineCanvas>();
        // At 100 px/s the 1000 px of track area show 10 s, so all three clips (up to 8 s) and the
        // gaps after them are on screen.
        canvas->resize(LABEL_W + 1000, 200);
        canvas->show();
        // Waits until the window is mapped, so synthetic mouse events and grab() reach a widget
        // that has its real size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // No thumbnail source here; the 30 is the frame grid the expected values follow, e.g.
        // 71/30, 62/30 and a Right key step of 1/30.
        canvas->set_context(&p->model, &p->stack, &p->project.images, nullptr, 30);
        canvas->set_duration(20);
        canvas->set_zoom(100);
        canvas->set_offset(0);
    }

    // Truncates to whole pixels, e.g. x_of(3) is LABEL_W + 300, the middle of clip b.
    static int x_of(double t) { return static_cast<int>(LABEL_W + 100 * t); }

    // Two moves, a halfway point and then the target, so the canvas sees motion before the final
    // position; with release false the drag stays live so a test can read the snap guide or press
    // Escape.
    void drag(int from_x, int to_x, bool release = true) {
        QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(from_x, Y_CLIP));
        QTest::mouseMove(canvas.get(), QPoint((from_x + to_x) / 2, Y_CLIP));
        QTest::mouseMove(canvas.get(), QPoint(to_x, Y_CLIP));
        if (release) QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(to_x, Y_CLIP));
    }

    std::unique_ptr<EditorProject> p;
    std::unique_ptr<TimelineCanvas> canvas;
};

// Each drag on clip b, whether it moves b or one of its edges, must end as exactly one named undo
// command, or none when the model ends where it began.
TEST_F(TimelineCanvasTest, MoveAndResizeEachPushOneUndoableCommand) {
    struct Case {
        const char* what;
        int press_x, release_x;
        double start, end;  // clip b afterwards
        const char* text;
    };
    // Worked numbers: 37 px is 0.37 s, so b would start at 2.37 s, i.e. frame 71.1, which lands on
    // frame 71; a 400 px move right would put b at 6-8 but c's start holds it at 4-6; 593 px on
    // the right edge would reach past 9.9 s and c stops it at 6; 497 px on the left edge stops at
    // 3.9, 0.1 s before b's end.
    const Case cases[] = {
        {"move", x_of(3), x_of(3) + 37, 71.0 / 30, 71.0 / 30 + 2, "Move Clip"},  // frame 71
        {"move into c", x_of(3), x_of(3) + 400, 4, 6, "Move Clip"},  // held by c's start
        {"move before 0", x_of(3), x_of(3) - 400, 2, 4, nullptr},    // held by a's end
        {"left edge at the cut", x_of(2) + 3, x_of(2) + 53, 2.5, 4, "Move Cut"},
        {"left edge past end", x_of(2) + 3, x_of(2) + 500, 3.9, 4, "Move Cut"},
        {"right edge", x_of(4) - 3, x_of(4) + 97, 2, 5, "Resize Clip"},
        {"right edge into c", x_of(4) - 3, x_of(4) + 590, 2, 6, "Resize Clip"},
    };
    // No SetUp runs between iterations other than the explicit call below, so each case begins on
    // the original three clips.
    for (const Case& c : cases) {
        SetUp();
        // The id is looked up by id afterwards, so the checks do not depend on where b sits in the
        // clip list.
        const std::string id = p->clip(1).id;
        // Spies are made after SetUp so they count only signals caused by this case's drag.
        QSignalSpy changed(&p->model, &TimelineModel::clipsChanged);
        QSignalSpy edited(canvas.get(), &TimelineCanvas::clipEdited);
        drag(c.press_x, c.release_x);
        const Clip* b = p->model.clip_by_id(id);
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_NEAR(b->start, c.start, 1e-9) << c.what;
        EXPECT_NEAR(b->end, c.end, 1e-9) << c.what;
        // A null text marks a case whose drag is blocked and changes nothing.
        if (!c.text) {  // nothing changed: nothing to undo
            EXPECT_EQ(p->stack.count(), 0) << c.what;
            EXPECT_EQ(edited.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(p->stack.count(), 1) << c.what;
        EXPECT_EQ(p->stack.text(0), c.text) << c.what;
        EXPECT_EQ(edited.count(), 1) << c.what;
        EXPECT_EQ(changed.count(), 1) << c.what;  // the drag itself was silent
        // Undo must restore both b and a's end, since a "Move Cut" also moved a's end with b's
        // start.
        p->stack.undo();
        EXPECT_EQ(p->model.clip_by_id(id)->start, 2.0) << c.what;
        EXPECT_EQ(p->model.clip_by_id(id)->end, 4.0) << c.what;
        EXPECT_EQ(p->clip(0).end, 2.0) << c.what;
        // Redo must bring back the dragged start, not just any position.
        p->stack.redo();
        EXPECT_NEAR(p->model.clip_by_id(id)->start, c.start, 1e-9) << c.what;
    }
}

// At the cut between a and b the edge moves the cut; with Alt it trims one clip and
// leaves a gap. b's right edge has a gap after it: it trims either way.
TEST_F(TimelineCanvasTest, TheEdgeAtACutRollsAndAltTrimsOneSide) {
    struct Case {
        const char* what;
        int press_x, release_x;
        Qt::KeyboardModifiers keys;
        double a_end, b_start, b_end;
        const char* text;
    };
    // Pressing 2 px left of the cut grabs a's end and 2 px right grabs b's start; without Alt both
    // give "Move Cut" and move a's end and b's start together, e.g. +100 px moves the cut from 2
    // to 3.
    const Case cases[] = {
        {"a's end right", x_of(2) - 2, x_of(2) + 98, {}, 3, 3, 4, "Move Cut"},
        {"b's start left", x_of(2) + 2, x_of(2) - 48, {}, 1.5, 1.5, 4, "Move Cut"},
        {"a's end left with Alt", x_of(2) - 2, x_of(2) - 52, Qt::AltModifier, 1.5, 2, 4,
         "Resize Clip"},
        {"b's start right with Alt", x_of(2) + 2, x_of(2) + 52, Qt::AltModifier, 2, 2.5, 4,
         "Resize Clip"},
        {"a's end right with Alt: held by b", x_of(2) - 2, x_of(2) + 98, Qt::AltModifier, 2, 2, 4,
         nullptr},
        {"b's free end", x_of(4) - 2, x_of(4) + 48, {}, 2, 2, 4.5, "Resize Clip"},
    };
    // Each case restarts from a 0-2, b 2-4, c 6-8.
    for (const Case& c : cases) {
        SetUp();
        const std::string a = p->clip(0).id, b = p->clip(1).id;
        // The modifiers go with the press and the release, so Alt is in effect for the whole
        // gesture.
        QTest::mousePress(canvas.get(), Qt::LeftButton, c.keys, QPoint(c.press_x, Y_CLIP));
        QTest::mouseMove(canvas.get(), QPoint((c.press_x + c.release_x) / 2, Y_CLIP));
        QTest::mouseMove(canvas.get(), QPoint(c.release_x, Y_CLIP));
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, c.keys, QPoint(c.release_x, Y_CLIP));
        EXPECT_NEAR(p->model.clip_by_id(a)->end, c.a_end, 1e-9) << c.what;
        EXPECT_NEAR(p->model.clip_by_id(b)->start, c.b_start, 1e-9) << c.what;
        EXPECT_NEAR(p->model.clip_by_id(b)->end, c.b_end, 1e-9) << c.what;
        // No case may move a's start; only the edges at the cut or b's right edge are pressed.
        EXPECT_EQ(p->model.clip_by_id(a)->start, 0.0) << c.what;
        if (!c.text) {
            EXPECT_EQ(p->stack.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(p->stack.count(), 1) << c.what;
        EXPECT_EQ(p->stack.text(0), c.text) << c.what;
        p->stack.undo();
        EXPECT_EQ(p->model.clip_by_id(a)->end, 2.0) << c.what;
        EXPECT_EQ(p->model.clip_by_id(b)->start, 2.0) << c.what;
        EXPECT_EQ(p->model.clip_by_id(b)->end, 4.0) << c.what;
    }
}

// The cut's own clips never hold it: a few pixels move it (no magnet at its old place),
// and a subtitle's end catches it.
TEST_F(TimelineCanvasTest, ARolledCutMovesByAFewPixelsAndSnapsToSubtitleEnds) {
    // Six pixels at 100 px/s is 0.06 s, so the cut aims at 2.06 s, which is frame 61.8 and lands
    // on frame 62.
    drag(x_of(2) - 2, x_of(2) + 4);
    EXPECT_NEAR(p->clip(1).start, 62.0 / 30, 1e-9);  // 2.06 s on the frame grid
    // Starts over from the original clips before the snapping half of the test.
    SetUp();
    // A subtitle ending at 2.93 s; 2.93 is frame 87.9, so landing on it exactly shows the subtitle
    // snap wins over the frame grid.
    canvas->set_subtitles({{1, 0.5, 2.93, "one", ""}});
    // A 92 px move aims at 2.92 s, 1 px short of the subtitle end; the button stays down so the
    // guide can be read.
    drag(x_of(2) - 2, x_of(2) + 90, false);
    EXPECT_NEAR(p->clip(0).end, 2.93, 1e-9);
    EXPECT_NEAR(p->clip(1).start, 2.93, 1e-9);
    EXPECT_NEAR(canvas->snap_guide().value_or(-1), 2.93, 1e-9);
    // Releasing commits the snapped cut as one command.
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(2) + 90, Y_CLIP));
    EXPECT_EQ(p->stack.count(), 1);
}

// Plain clicks select a clip, clear the selection or seek, but none of them may put anything on
// the undo stack.
TEST_F(TimelineCanvasTest, ClicksSelectAndSeekWithoutCommands) {
    QSignalSpy selection(canvas.get(), &TimelineCanvas::selectionChanged);
    QSignalSpy seek(canvas.get(), &TimelineCanvas::seekRequested);
    // A click inside b selects it and, unlike a click on empty track, does not seek.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(3), Y_CLIP));
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0).at(0).toString().toStdString(), p->clip(1).id);
    EXPECT_EQ(canvas->selected_id(), p->clip(1).id);
    EXPECT_EQ(seek.count(), 0);
    EXPECT_EQ(p->stack.count(), 0);

    // Empty track space clears the selection and seeks; the ruler seeks and scrubs.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(5), Y_CLIP));
    // An empty string in selectionChanged means nothing is selected.
    EXPECT_EQ(selection.last().at(0).toString(), QString());
    EXPECT_DOUBLE_EQ(seek.last().at(0).toDouble(), 5.0);
    // y = 10 is on the ruler, above the tracks; the press seeks to 1 s and the move scrubs to 1.5
    // s.
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(1), 10));
    QTest::mouseMove(canvas.get(), QPoint(x_of(1.5), 10));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(1.5), 10));
    // Three seeks in all: the gap click plus press and move on the ruler, so the release adds
    // none.
    ASSERT_EQ(seek.count(), 3);
    EXPECT_DOUBLE_EQ(seek.at(1).at(0).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(seek.at(2).at(0).toDouble(), 1.5);
    // The label column takes no clicks.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(20, Y_CLIP));
    // x = 20 lies in the label column left of time 0, so the count stays at 3.
    EXPECT_EQ(seek.count(), 3);
}

TEST_F(TimelineCanvasTest, EscapeDuringADragLeavesTheModelAsItWas) {
    // Pressing mid-clip moves b; 3 px inside either edge resizes it.
    for (int from_x : {x_of(3), x_of(2) + 3, x_of(4) - 3}) {  // move, both resizes
        SetUp();
        // A full copy of the project, so the timeline can be compared after cancelling.
        const Project before = p->project;
        QSignalSpy changed(&p->model, &TimelineModel::clipsChanged);
        // The button stays down so Escape arrives mid-drag.
        drag(from_x, from_x + 120, false);
        // b's start plus end is 2 + 4 = 6 before the drag, so any other sum proves the model is
        // already changed while dragging.
        ASSERT_NE(p->model.clips()[1].start + p->model.clips()[1].end, 6.0) << from_x;
        QTest::keyClick(canvas.get(), Qt::Key_Escape);
        EXPECT_EQ(p->project.timeline, before.timeline) << from_x;
        EXPECT_EQ(changed.count(), 1) << from_x;  // one announcement of the restore
        // The release after a cancel must not commit anything.
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(from_x + 120, Y_CLIP));
        EXPECT_EQ(p->stack.count(), 0) << from_x;
        EXPECT_EQ(p->project.timeline, before.timeline) << from_x;
    }
    // Returns false when no drag is in progress.
    EXPECT_FALSE(canvas->cancel_drag());  // nothing running
}

TEST_F(TimelineCanvasTest, DragSnapsToSubtitleStartsAndThePlayheadWithAGuide) {
    // A subtitle starting at 2.93 s and a playhead at 5.55 s give two snap targets.
    canvas->set_subtitles({{1, 2.93, 3.5, "one", ""}});
    canvas->set_playhead(5.55, false);
    // Drag b's start towards 2.95: the subtitle start at 2.93 is within 8 px (0.08 s).
    drag(x_of(3), x_of(3) + 95, false);
    // The 95 px move aims at 2.95 s, and the start lands on the subtitle start instead.
    EXPECT_NEAR(p->clip(1).start, 2.93, 1e-9);
    ASSERT_TRUE(canvas->snap_guide().has_value());
    EXPECT_NEAR(*canvas->snap_guide(), 2.93, 1e-9);
    // Its right edge towards the playhead.
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(3) + 95, Y_CLIP));
    // Releasing clears the guide line.
    EXPECT_FALSE(canvas->snap_guide().has_value());
    // b now ends at 4.93; pressing 3 px inside its right edge and moving to about 5.5 s brings the
    // edge within reach of the playhead at 5.55 s.
    drag(x_of(4.93) - 3, x_of(5.5), false);
    EXPECT_NEAR(p->clip(1).end, 5.55, 1e-9);
    EXPECT_NEAR(canvas->snap_guide().value_or(-1), 5.55, 1e-9);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(5.5), Y_CLIP));
    // Without snapping the edge follows the pointer exactly.
    canvas->set_snap_enabled(false);
    // Seventeen pixels is 0.17 s, so the end goes from 5.55 to 5.72, which is frame 171.6: with
    // snapping off no frame rounding happens either.
    drag(x_of(5.55) - 3, x_of(5.55) - 3 + 17);
    EXPECT_NEAR(p->clip(1).end, 5.72, 1e-9);
    // Move, snapped resize and free resize each committed one command.
    EXPECT_EQ(p->stack.count(), 3);
}

// Ctrl+wheel zooms by a factor of 1.25 per 120-unit notch and keeps the time under the pointer
// fixed; a plain wheel scrolls, stopping at 0.
TEST_F(TimelineCanvasTest, WheelZoomsAroundThePointerAndScrolls) {
    canvas->set_duration(100);
    canvas->set_offset(10);
    QSignalSpy zoom(canvas.get(), &TimelineCanvas::zoomChanged);
    QSignalSpy offset(canvas.get(), &TimelineCanvas::offsetChanged);
    const QPointF pointer(300, Y_CLIP);
    const double under = canvas->x_to_time(pointer.x());
    // One notch up: 100 px/s times 1.25 is 125.
    test::send_wheel(canvas.get(), pointer, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(canvas->pps(), 125);
    EXPECT_NEAR(canvas->x_to_time(pointer.x()), under, 1e-9);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_DOUBLE_EQ(zoom.at(0).at(0).toDouble(), 125);
    // Two notches down: 125 / 1.25 / 1.25 is 80.
    test::send_wheel(canvas.get(), pointer, QPoint(0, -240), Qt::ControlModifier);
    EXPECT_NEAR(canvas->pps(), 80, 1e-9);
    EXPECT_NEAR(canvas->x_to_time(pointer.x()), under, 1e-9);

    // Without Ctrl: one notch down scrolls 240 px later; a mostly horizontal delta uses x.
    const double start = canvas->offset();
    offset.clear();
    test::send_wheel(canvas.get(), pointer, QPoint(0, -120), Qt::NoModifier);
    // At 80 px/s, 240 px is 3 s later.
    EXPECT_NEAR(canvas->offset(), start + 240.0 / 80, 1e-9);
    test::send_wheel(canvas.get(), pointer, QPoint(60, -30), Qt::NoModifier);
    // The x delta of 60 wins over the y delta of 30 and scrolls 120 px, 1.5 s, back toward earlier
    // time.
    EXPECT_NEAR(canvas->offset(), start + 3 - 120.0 / 80, 1e-9);
    EXPECT_EQ(offset.count(), 2);
    EXPECT_EQ(zoom.count(), 2);  // scrolling left the zoom alone
    // Scrolling stops at the ends.
    test::send_wheel(canvas.get(), pointer, QPoint(0, 120 * 50), Qt::NoModifier);
    EXPECT_EQ(canvas->offset(), 0.0);
}

// The menu runner stands in for showing the menu: it records the offered entries and triggers the
// one under test, and each entry must emit its signal with the clip id, the clicked time or the
// play-around range.
TEST_F(TimelineCanvasTest, ContextMenuEntriesEmitTheirRequests) {
    const QString b = QString::fromStdString(p->clip(1).id);
    struct Case {
        const char* entry;
        int x;
        const char* signal;  // the canvas signal expected to fire
        QVariant argument;
    };
    const Case cases[] = {
        {"Replace Image...", x_of(3), SIGNAL(replaceImageRequested(QString)), b},
        {"Duplicate (split copy)", x_of(3), SIGNAL(duplicateRequested(QString)), b},
        {"Delete", x_of(3), SIGNAL(deleteRequested(QString)), b},
        {"Insert Image Here...", x_of(3), SIGNAL(insertRequested(double)), 3.0},
        {"Insert Image Here...", x_of(5), SIGNAL(insertRequested(double)), 5.0},
        {"Play Around Cut", x_of(3), SIGNAL(playAroundRequested(double, double, double)), 1.0},
    };
    for (const Case& c : cases) {
        QStringList offered;
        // Captures the current case and list by reference; the runner is replaced on every
        // iteration.
        canvas->set_menu_runner([&](QMenu& menu, const QPoint&) {
            for (QAction* action : menu.actions())
                if (!action->isSeparator()) offered << action->text();
            for (QAction* action : menu.actions())
                if (action->text() == c.entry) action->trigger();
        });
        QSignalSpy spy(canvas.get(), c.signal);
        // Nothing resets the canvas between cases, yet each right click on b is expected to emit
        // one selection change, while empty track emits none.
        QSignalSpy selection(canvas.get(), &TimelineCanvas::selectionChanged);
        test::send_context_menu(canvas.get(), QPoint(c.x, Y_CLIP));
        ASSERT_EQ(spy.count(), 1) << c.entry << " at " << c.x;
        EXPECT_EQ(spy.at(0).at(0), c.argument) << c.entry;
        const bool on_clip = c.x == x_of(3);
        // Over a clip five non-separator entries are offered; over empty track only "Insert Image
        // Here...".
        EXPECT_EQ(offered.size(), on_clip ? 5 : 1) << c.entry;
        EXPECT_EQ(selection.count(), on_clip ? 1 : 0) << c.entry;
    }
    // No menu over the label column.
    bool opened = false;
    canvas->set_menu_runner([&](QMenu&, const QPoint&) { opened = true; });
    // x = 40 is inside the label column, so the runner must not be called.
    test::send_context_menu(canvas.get(), QPoint(40, Y_CLIP));
    EXPECT_FALSE(opened);
}

TEST_F(TimelineCanvasTest, KeysEmitRequests) {
    // Playhead at 0, so Left has nothing earlier to go to and Right steps one frame.
    canvas->set_playhead(0, false);
    QSignalSpy seek(canvas.get(), &TimelineCanvas::seekRequested);
    QSignalSpy shuttle(canvas.get(), &TimelineCanvas::shuttleRequested);
    QSignalSpy deleted(canvas.get(), &TimelineCanvas::deleteRequested);
    QSignalSpy around(canvas.get(), &TimelineCanvas::playAroundRequested);
    struct Case {
        Qt::Key key;
        QSignalSpy* spy;
        QVariant argument;
    };
    const Case cases[] = {
        {Qt::Key_Left, &seek, 0.0},  // never below 0
        {Qt::Key_Right, &seek, 1.0 / 30}, {Qt::Key_Home, &seek, 0.0}, {Qt::Key_End, &seek, 20.0},
        {Qt::Key_J, &shuttle, -1},        {Qt::Key_K, &shuttle, 0},   {Qt::Key_L, &shuttle, 1},
    };
    for (const Case& c : cases) {
        // Spies are shared between cases, so each case compares against the count before its own
        // key press.
        const int before = c.spy->count();
        QTest::keyClick(canvas.get(), c.key);
        ASSERT_EQ(c.spy->count(), before + 1) << c.key;
        EXPECT_EQ(c.spy->last().at(0), c.argument) << c.key;
    }
    // Delete and play-around need a selection.
    QTest::keyClick(canvas.get(), Qt::Key_Delete);
    QTest::keyClick(canvas.get(), Qt::Key_Slash);
    EXPECT_EQ(deleted.count() + around.count(), 0);
    canvas->set_playhead(12, false);
    // A click at 7 s selects c (6-8); Backspace then deletes just as Delete would.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(7), Y_CLIP));
    QTest::keyClick(canvas.get(), Qt::Key_Backspace);
    QTest::keyClick(canvas.get(), Qt::Key_Slash);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString().toStdString(), p->clip(2).id);
    ASSERT_EQ(around.count(), 1);
    // One second either side of c's start at 6 s, then the playhead set to 12 just before.
    EXPECT_EQ(around.at(0), (QVariantList{5.0, 7.0, 12.0}));
}

// A double click on a clip asks for its image to be replaced, and removing the selected clip from
// the model clears the selection with an empty id.
TEST_F(TimelineCanvasTest, DoubleClickAsksToReplaceAndAVanishedSelectionIsCleared) {
    QSignalSpy replace(canvas.get(), &TimelineCanvas::replaceImageRequested);
    QSignalSpy selection(canvas.get(), &TimelineCanvas::selectionChanged);
    // A real double click begins with a click, which selects.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(1), Y_CLIP));
    QTest::mouseDClick(canvas.get(), Qt::LeftButton, {}, QPoint(x_of(1), Y_CLIP));
    ASSERT_EQ(replace.count(), 1);
    EXPECT_EQ(replace.at(0).at(0).toString().toStdString(), p->clip(0).id);
    ASSERT_EQ(canvas->selected_id(), p->clip(0).id);
    selection.clear();
    // Removing the selected clip through the model, not the canvas, must still clear the canvas
    // selection.
    p->model.remove_clip(p->clip(0).id);
    EXPECT_TRUE(canvas->selected_id().empty());
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0).at(0).toString(), QString());
}

// Hovering a clip names its scene, picture, times and score; the empty track between
// clips takes the tip away again.
TEST_F(TimelineCanvasTest, HoveringAClipTellsItsSceneImageAndTimes) {
    // Sends the same help event a resting pointer would, at x = time and the clip row.
    const auto hover = [&](double t) {
        const QPoint at(x_of(t), Y_CLIP);
        QHelpEvent event(QEvent::ToolTip, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas.get(), &event);
    };
    hover(3);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    for (const char* part : {"Scene 2", "2.png", "0:00:02.000", "0:00:04.000", "87.4", "Alt"})
        EXPECT_TRUE(tip.contains(part)) << part << " in " << tip.toStdString();
    hover(7);
    EXPECT_TRUE(QToolTip::text().contains("3.png"));
    hover(5);
    // The tip may hide after a delay, so this polls for up to 3 s.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

TEST_F(TimelineCanvasTest, PaintsEachLayerInItsPlace) {
    // Every thumbnail comes back in this solid colour, so its pixels are easy to find.
    test::SolidThumbnails thumbs(QColor(255, 0, 255));
    QTemporaryDir dir;
    for (const char* name : {"1.png", "2.png", "3.png"}) {
        const std::string path = (std::filesystem::path(dir.path().toStdString()) / name).string();
        // The files only need to exist; the solid source never decodes them.
        test::write_file(path, "not decoded here");
        p->project.images[name] = path;
    }
    // Called again, now with the thumbnail source, replacing the context set in SetUp.
    canvas->set_context(&p->model, &p->stack, &p->project.images, &thumbs, 30);
    canvas->set_subtitles({{1, 0.5, 1.5, "hello", ""}});
    WaveformResult wave;
    // Indices 100-199 are marked as 1 s to 2 s, i.e. 100 peaks per second, so 300 peaks cover the
    // first 3 s.
    wave.peaks.assign(300, 0.0f);
    for (int i = 100; i < 200; ++i) wave.peaks[i] = 0.9f;  // loud from 1 s to 2 s
    canvas->set_waveform(wave);
    canvas->set_playhead(5.0, false);
    const QImage image = canvas->grab().toImage();
    auto at = [&](int x, int y) { return image.pixelColor(x, y).toRgb(); };
    // A row 10 px above the audio track's middle, covered by the 0.9 peaks at 1.5 s but empty at
    // 2.5 s.
    const int wave_mid = AUDIO_TRACK.top + AUDIO_TRACK_H / 2 - 10;
    EXPECT_EQ(at(x_of(0) + 5, IMAGE_TRACK.top + 20), QColor(255, 0, 255));  // thumbnail
    // At 1.9 s, right of the thumbnail, clip a shows its scene colour.
    EXPECT_EQ(at(x_of(1.9), Y_CLIP).rgb(), scene_color(1, false).rgb());    // right of it
    // 1 s is inside the subtitle (0.5-1.5) and 1.7 s is past its end.
    EXPECT_EQ(at(x_of(1), SUBTITLE_TRACK.top + 4), QColor("#31445f"));
    EXPECT_EQ(at(x_of(1.7), SUBTITLE_TRACK.top + 4), QColor("#212227"));
    EXPECT_EQ(at(x_of(1.5), wave_mid), QColor("#4fa377"));
    EXPECT_EQ(at(x_of(2.5), wave_mid), QColor("#212227"));
    // The 1.5 px playhead line straddles two pixel columns.
    auto reddish = [](QColor c) { return c.red() > 180 && c.green() < 110 && c.blue() < 110; };
    EXPECT_TRUE(reddish(at(x_of(5), AUDIO_TRACK.top + 10)));
    // y = 22 is in the ruler area where the playhead's triangle is drawn.
    EXPECT_TRUE(reddish(at(x_of(5), 22)));                      // its triangle
    EXPECT_EQ(at(40, AUDIO_TRACK.top + 2), QColor("#232429"));  // label column
    // The first thumbnail request uses the full path stored for 1.png.
    ASSERT_FALSE(thumbs.paths.empty());
    EXPECT_EQ(thumbs.paths.front().toStdString(), p->project.images["1.png"]);
}

// An empty stretch of the image track is hatched: before the first clip as between two
// clips, never inside a clip nor after the last one.
TEST_F(TimelineCanvasTest, GapsAreHatchedBeforeTheFirstClipAndBetweenClips) {
    // Moving a to 1-2 opens an empty second before the first clip.
    p->model.set_clip_times(p->clip(0).id, 1.0, 2.0);  // a: 1-2, leaving 0-1 empty
    const QImage image = canvas->grab().toImage();
    const QColor hatch("#d9534f");
    // Looks for the exact hatch colour within 6 px either side of time t, skipping 4 px at the top
    // and bottom of the track.
    auto hatched = [&](double t) {
        for (int x = x_of(t) - 6; x <= x_of(t) + 6; ++x)
            for (int y = IMAGE_TRACK.top + 4; y < IMAGE_TRACK.top + IMAGE_TRACK_H - 4; ++y)
                if (image.pixelColor(x, y).rgb() == hatch.rgb()) return true;
        return false;
    };
    // 0.5 is before a, 5 is between b and c, 9 is after c; 1.5, 3 and 7 are inside a, b and c.
    const std::pair<double, bool> cases[] = {{0.5, true}, {1.5, false}, {3.0, false},
                                             {5.0, true}, {7.0, false}, {9.0, false}};
    for (const auto& [t, expected] : cases) EXPECT_EQ(hatched(t), expected) << t;
}

}  // namespace
}  // namespace vf
