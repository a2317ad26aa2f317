/*
 * Checks the gentle motion paths over a picture canvas sized for each frame by motion_canvas_size.
 * Each path is a from/to pair of view rectangles that view_at blends by progress, and
 * frame_from_view renders a view of the canvas into a frame-sized image. The tests require every
 * view to stay on the canvas, keep the frame's shape and be no smaller than the frame. They also
 * require neighbouring positions to move differently, the same position to give the same path,
 * moves to ease in and out, and rendered pixels to match the view exactly.
 */
#include "render/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"

namespace vf::render {
namespace {

// Landscape, full HD, portrait and square frames.
const QSize FRAMES[] = {{320, 180}, {1920, 1080}, {180, 320}, {200, 200}};
constexpr std::size_t KINDS_AND_MORE = 13;  // every kind of move, twice over, and one more

// Builds the path for a clip position on the canvas that motion_canvas_size gives for the frame.
MotionPath path_for(QSize frame, std::size_t position, const std::string& name = "07.png") {
    return gentle_motion(motion_canvas_size(frame), frame, position, name);
}

TEST(Motion, EveryViewStaysInsideThePictureAtTheFramesShapeAndNeverEnlarged) {
    for (const QSize frame : FRAMES) {
        const QSize canvas_size = motion_canvas_size(frame);
        const QRectF canvas{QPointF(), QSizeF(canvas_size)};
        const double shape = static_cast<double>(frame.width()) / frame.height();
        for (std::size_t position = 0; position < KINDS_AND_MORE; ++position) {
            const MotionPath path = path_for(frame, position);
            // 21 samples, from progress 0 to 1 in steps of 0.05.
            for (int step = 0; step <= 20; ++step) {
                const QRectF view = path.view_at(step / 20.0);
                SCOPED_TRACE(testing::Message() << frame.width() << "x" << frame.height()
                                                << " clip " << position << " step " << step);
                // The 1e-9 margins allow for floating-point rounding at the canvas edges.
                EXPECT_GE(view.left(), -1e-9);
                EXPECT_GE(view.top(), -1e-9);
                EXPECT_LE(view.right(), canvas.right() + 1e-9);
                EXPECT_LE(view.bottom(), canvas.bottom() + 1e-9);
                EXPECT_NEAR(view.width() / view.height(), shape, 0.01);
                // A view narrower than the frame would have to be scaled up to fill it.
                EXPECT_GE(view.width(), frame.width() - 1e-9);
            }
        }
    }
}

TEST(Motion, ClipsNextToEachOtherMoveDifferentlyAndTheSameClipAlwaysAlike) {
    const QSize frame(1920, 1080);
    for (std::size_t position = 0; position + 1 < KINDS_AND_MORE; ++position) {
        const MotionPath path = path_for(frame, position);
        const MotionPath next = path_for(frame, position + 1);
        // Neighbours must differ in at least one of the start and end views.
        EXPECT_FALSE(path.from == next.from && path.to == next.to) << position;
        EXPECT_NE(path.from, path.to) << "clip " << position << " stands still";
        const MotionPath again = path_for(frame, position);
        EXPECT_EQ(path.from, again.from);
        EXPECT_EQ(path.to, again.to);
    }
}

TEST(Motion, MovesStartAndStopSoftly) {
    const MotionPath path = path_for({1920, 1080}, 1);
    EXPECT_EQ(path.view_at(0.0), path.from);
    EXPECT_EQ(path.view_at(1.0), path.to);
    auto moved = [&](double a, double b) {
        const QPointF d = path.view_at(b).center() - path.view_at(a).center();
        return std::hypot(d.x(), d.y());
    };
    // Easing: the first and last 5% move less than a quarter as far as the middle 5%.
    EXPECT_LT(moved(0.0, 0.05), moved(0.475, 0.525) / 4);
    EXPECT_LT(moved(0.95, 1.0), moved(0.475, 0.525) / 4);
    // The two halves cover equal distances, so the easing is symmetric.
    EXPECT_NEAR(moved(0.0, 0.5), moved(0.5, 1.0), 1e-6);
}

// The picture is a gradient, red across and green down, so every pixel of a frame tells
// where in the picture it came from.
TEST(Motion, FramesShowExactlyTheViewOfThePicture) {
    test::ensure_gui_app();
    const QSize frame(320, 180);
    QImage canvas(motion_canvas_size(frame), QImage::Format_RGB32);
    // Maps pixel index 0..side−1 onto 0..255; for a side of 256 the level equals the index.
    auto level = [](double at, int side) { return at * 255.0 / (side - 1); };
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y,
                            qRgb(static_cast<int>(std::lround(level(x, canvas.width()))),
                                 static_cast<int>(std::lround(level(y, canvas.height()))), 0));
    for (std::size_t position = 0; position < KINDS_AND_MORE; ++position) {
        const MotionPath path = path_for(frame, position);
        for (const double progress : {0.0, 0.3, 1.0}) {
            const QRectF view = path.view_at(progress);
            const QImage image = frame_from_view(canvas, view, frame);
            ASSERT_EQ(image.size(), frame);
            for (const QPoint p : {QPoint(2, 2), QPoint(317, 2), QPoint(160, 90), QPoint(2, 177),
                                   QPoint(317, 177)}) {
                // The centre of frame pixel p mapped into canvas pixel coordinates. For example,
                // with view left 10, view width 640 and a 320-wide frame, p = 2 gives 10 + 2.5 × 2
                // − 0.5 = 14.5.
                const double x = view.left() + (p.x() + 0.5) * view.width() / frame.width() - 0.5;
                const double y = view.top() + (p.y() + 0.5) * view.height() / frame.height() - 0.5;
                const QColor shown = image.pixelColor(p);
                // A tolerance of 3 leaves room for interpolation between canvas pixels and for
                // rounding.
                EXPECT_NEAR(shown.red(), level(x, canvas.width()), 3)
                    << position << " " << progress;
                EXPECT_NEAR(shown.green(), level(y, canvas.height()), 3) << position;
            }
        }
    }
}

TEST(Motion, HasNames) {
    // Each motion's name must map back to the same motion; an unknown name such as "wild" maps to
    // nothing.
    for (const Motion motion : {Motion::None, Motion::Gentle})
        EXPECT_EQ(motion_from_name(motion_name(motion)), motion);
    EXPECT_FALSE(motion_from_name("wild"));
}

}  // namespace
}  // namespace vf::render
