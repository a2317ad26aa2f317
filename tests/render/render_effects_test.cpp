// What the render adds over the timeline's own pictures, checked in the written file:
// the slow move over stills, the burnt-in subtitles, and video frames scaled straight
// into the encoder's format.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <filesystem>

#include "audio/video_reader.h"
#include "render/renderer.h"
#include "render_test_helpers.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace vf::render {
namespace {

using test::clip_of;
using test::near;
// The render's output size. The picture made in SetUp is twice this, and the video test reads the
// centre pixel (160, 90) and one edge pixel of it.
const QSize SIZE(320, 180);
// At 10 frames a second, times such as 0.05 s or 1.95 s land in the middle of a frame, half a
// frame clear of any cut.
constexpr int FPS = 10;

// Average absolute difference per colour channel, on the 0 to 255 scale, over every pixel of a; b
// must be at least as large. For example, frames that differ by 3 in red alone at every pixel give
// 3 / 3 = 1.0.
double mean_difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

// Bright pixels in the upper and the lower half of a frame.
std::pair<int, int> bright_above_and_below(const QImage& frame) {
    // Lightness above 200 picks out only burnt-in text, because the picture's colours have HSL
    // lightness of 45 to 55. With 180 rows, rows 0 to 89 count as above.
    int above = 0, below = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixelColor(x, y).lightness() > 200)
                ++(y < frame.height() / 2 ? above : below);
    return {above, below};
}

class RenderEffects : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        // A dark picture with detail everywhere, so any move changes the frame.
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(20, 30, 70));
        QPainter painter(&picture);
        // 12-pixel columns every 40 px and 8-pixel rows every 30 px, on a picture twice the output
        // size.
        for (int x = 0; x < 640; x += 40) painter.fillRect(x, 0, 12, 360, QColor(90, 20, 20));
        for (int y = 0; y < 360; y += 30) painter.fillRect(0, y, 640, 8, QColor(20, 90, 20));
        painter.end();
        // A failed save stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(picture.save(QString::fromStdString(path("still.png"))));
        project_.images["still.png"] = path("still.png");
        // One still spans the whole 2 s timeline, which is 20 frames at FPS. The subtitle from 0.2
        // to 0.8 s covers frames 2 to 7.
        project_.timeline.clips = {clip_of("still.png", 0.0, 2.0)};
        project_.timeline.duration = 2.0;
        Subtitle subtitle;
        subtitle.start = 0.2;
        subtitle.end = 0.8;
        subtitle.text = "Once upon a time";
        project_.subtitles = {subtitle};
        options_.video = VideoSettings{SIZE, FPS, 18};
    }
    std::string path(const std::string& name) const {
        return (std::filesystem::path(dir_.path().toStdString()) / name).string();
    }
    // Each call renders the current project_ and options_. Reusing a name overwrites the earlier
    // file.
    std::string render(const std::string& name) {
        render_project(project_, path(name), options_);
        return path(name);
    }

    QTemporaryDir dir_;
    Project project_;
    RenderOptions options_;
};

TEST_F(RenderEffects, AStillMovesOnlyWithMotionOnAndTheSameWayEveryTime) {
    options_.motion = Motion::None;
    av::VideoReader still(render("still.mp4"));
    // Without motion, the first and last frames may differ only by encoder loss, kept under 1.5
    // per channel.
    EXPECT_LT(mean_difference(still.frame_at(0.05), still.frame_at(1.95)), 1.5);

    options_.motion = Motion::Gentle;
    av::VideoReader moving(render("moving.mp4"));
    const QImage first = moving.frame_at(0.05);
    // With Gentle motion, the same pair must differ by more than 8 per channel.
    EXPECT_GT(mean_difference(first, moving.frame_at(1.95)), 8.0);
    // Eased: the first two frames barely differ, the middle ones more.
    EXPECT_LT(mean_difference(first, moving.frame_at(0.15)),
              mean_difference(moving.frame_at(0.95), moving.frame_at(1.05)));
    // A third render with unchanged options must decode to exactly equal images at the start,
    // middle and end.
    av::VideoReader again(render("again.mp4"));
    for (const double seconds : {0.05, 1.05, 1.95})
        EXPECT_EQ(again.frame_at(seconds), moving.frame_at(seconds)) << seconds;
}

TEST_F(RenderEffects, BurntSubtitlesShowLowInTheFrameWhileTheirBlockLasts) {
    struct Case {
        bool burn;
        Motion motion;
        double seconds;
        bool text;
    };
    // Each case re-renders out.mp4 with its own burn and motion settings. 0.5 s falls inside the
    // subtitle's 0.2 to 0.8 s, while 1.5 s and 0.05 s fall outside it. The last case has text
    // timed but burning off.
    for (const Case c :
         {Case{true, Motion::None, 0.5, true}, Case{true, Motion::None, 1.5, false},
          Case{true, Motion::Gentle, 0.5, true}, Case{true, Motion::Gentle, 0.05, false},
          Case{false, Motion::None, 0.5, false}}) {
        options_.burn_subtitles = c.burn;
        options_.motion = c.motion;
        av::VideoReader reader(render("out.mp4"));
        const auto [above, below] = bright_above_and_below(reader.frame_at(c.seconds));
        SCOPED_TRACE(testing::Message()
                     << c.burn << " " << motion_name(c.motion) << " " << c.seconds);
        // No case may brighten the upper half: the dark picture, moved or not, stays far below the
        // threshold, so only text could.
        EXPECT_EQ(above, 0);
        // More than 40 bright pixels in the lower half stands for visible text, and none at all
        // for its absence.
        if (c.text)
            EXPECT_GT(below, 40);
        else
            EXPECT_EQ(below, 0);
    }
}

// BT.709 video of the frame's shape takes the straight road, of another shape the
// fitted one; either way its colours, timing and framing are kept.
TEST_F(RenderEffects, VideoFramesKeepTheirColoursAndTimeOnEitherRoad) {
    struct Case {
        const char* size;
        bool bars;
    };
    // 320x180 is the output's own shape. 240x180 is 4:3, so it has to be fitted with bars at the
    // sides.
    for (const Case c : {Case{"320x180", false}, Case{"240x180", true}}) {
        SCOPED_TRACE(c.size);
        const QString video = QString::fromStdString(path("clip.mp4"));
        // lavfi colour source: one second of a flat colour at 25 fps, in the case's size.
        const QString colours = QStringLiteral("color=c=%1:s=%2:r=25:d=1");
        // Joins blue then yellow into a 2 s clip, converted with the BT.709 matrix and tagged
        // BT.709. -y lets the second case overwrite the first case's clip.
        test::run_tool("ffmpeg", {"-y",
                                  "-v",
                                  "error",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  colours.arg("blue", c.size),
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  colours.arg("yellow", c.size),
                                  "-filter_complex",
                                  "concat=n=2:v=1,scale=out_color_matrix=bt709,format=yuv420p",
                                  "-colorspace",
                                  "bt709",
                                  "-color_primaries",
                                  "bt709",
                                  "-color_trc",
                                  "bt709",
                                  "-c:v",
                                  "libx264",
                                  video});
        project_.images["clip.mp4"] = path("clip.mp4");
        // Half a second of the still comes first, then the clip from 0.5 s. Its blue shows until
        // 1.5 s and its yellow until 2.5 s, and each time sampled below sits half a frame inside
        // an edge.
        project_.timeline.clips = {clip_of("still.png", 0.0, 0.5), clip_of("clip.mp4", 0.5, 2.5)};
        project_.timeline.duration = 2.5;
        av::VideoReader reader(render("out.mp4"));
        for (const auto& [seconds, colour] :
             {std::pair{0.55, QColor(Qt::blue)}, std::pair{1.45, QColor(Qt::blue)},
              std::pair{1.55, QColor(Qt::yellow)}, std::pair{2.45, QColor(Qt::yellow)}}) {
            const QImage frame = reader.frame_at(seconds);
            // Tolerance 24 is tighter than near's default of 40, so a colour shift would show.
            EXPECT_TRUE(near(frame.pixelColor(160, 90), colour, 24)) << seconds;
            // The edge pixel at x = 3 matches the clip's colour only when the clip fills the
            // frame; with bars it must differ.
            EXPECT_EQ(near(frame.pixelColor(3, 90), colour, 24), !c.bars) << seconds;
        }
    }
}

}  // namespace
}  // namespace vf::render
