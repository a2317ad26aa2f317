#include "render/frame_composer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "support/test_support.h"

namespace vf::render {
namespace {

// A picture whose left half is red and right half blue, so fitting that cuts or
// shifts it shows at the edges.
QImage halves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QSize FRAME(320, 180);

TEST(FrameComposer, BlurShowsTheWholePictureOnABlurredCopy) {
    // 4:3 in 16:9: the picture spans the frame's height, centred, bars on both sides.
    const QImage frame = compose_frame(halves({400, 300}), FRAME, FitMode::Blur);
    ASSERT_EQ(frame.size(), FRAME);
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);
    EXPECT_TRUE(near(frame.pixelColor(45, 90), Qt::red));    // the picture's left edge
    EXPECT_TRUE(near(frame.pixelColor(274, 90), Qt::blue));  // and its right edge
    // Beside it, a darkened blurred copy: coloured like the picture's side, never black.
    const QColor left_bar = frame.pixelColor(5, 90);
    EXPECT_GT(left_bar.red(), 60);
    EXPECT_LT(left_bar.red(), 255 - 30);
    EXPECT_GT(frame.pixelColor(314, 90).blue(), 60);
}

TEST(FrameComposer, FillCoversTheFrameAndCutsTheOverflow) {
    // A tall picture in a wide frame: its middle fills the frame.
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(Qt::green);
    QPainter(&tall).fillRect(0, 0, 100, 100, Qt::red);  // cut off above the frame
    const QImage frame = compose_frame(tall, FRAME, FitMode::Fill);
    ASSERT_EQ(frame.size(), FRAME);
    for (const QPoint p : {QPoint(0, 0), QPoint(319, 0), QPoint(160, 90), QPoint(0, 179)})
        EXPECT_TRUE(near(frame.pixelColor(p), Qt::green)) << p.x() << "," << p.y();
}

TEST(FrameComposer, APictureOfTheFramesSizeIsTakenAsItIs) {
    const QImage source = halves(FRAME);
    for (FitMode mode : {FitMode::Blur, FitMode::Fill})
        EXPECT_EQ(compose_frame(source, FRAME, mode), source);
}

TEST(FrameComposer, MissingPictureShowsTheClipsNameOnBlack) {
    test::ensure_gui_app();
    const QImage frame = missing_picture_frame(FRAME, QStringLiteral("07.png"));
    ASSERT_EQ(frame.size(), FRAME);
    EXPECT_EQ(frame.pixelColor(2, 2), QColor(Qt::black));
    int lit = 0;
    for (int y = 0; y < FRAME.height(); ++y)
        for (int x = 0; x < FRAME.width(); ++x) lit += frame.pixelColor(x, y) != Qt::black;
    EXPECT_GT(lit, 50);  // the text was drawn
    EXPECT_EQ(compose_frame(QImage(), FRAME, FitMode::Blur), black_frame(FRAME));
}

TEST(FrameComposer, FitModesHaveNames) {
    for (FitMode mode : {FitMode::Blur, FitMode::Fill})
        EXPECT_EQ(fit_mode_from_name(fit_mode_name(mode)), mode);
    EXPECT_FALSE(fit_mode_from_name("stretch"));
}

}  // namespace
}  // namespace vf::render
