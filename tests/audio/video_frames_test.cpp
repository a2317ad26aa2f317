#include "audio/video_frames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMediaPlayer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/scrub_frames.h"
#include "audio/video_reader.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace {

using vf::test::MediaDir;

// Two seconds of red then one of blue, without sound; and 0.3 s of green with sound.
class VideoFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vf::test::ensure_gui_app();
        media_ = new MediaDir;
        red_blue_ = media_->path("red_blue.mp4");
        vf::test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "color=c=red:s=160x120:d=2:r=25", "-f", "lavfi", "-i",
                                      "color=c=blue:s=160x120:d=1:r=25", "-filter_complex",
                                      "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt",
                                      "yuv420p", QString::fromStdString(red_blue_)});
        short_ = media_->path("short.mp4");
        vf::test::run_tool(
            "ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                       "color=c=green:s=64x48:d=0.3:r=25", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=0.3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-shortest", QString::fromStdString(short_)});
        // Frame n is grey at luma 16 + 2n, coded nearly losslessly with a key frame
        // each second and three B-frames between every two others, so every frame shown
        // names itself exactly.
        counting_ = media_->path("counting.mp4");
        vf::test::run_tool("ffmpeg",
                           {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            "color=c=black:s=64x48:d=4:r=25,format=yuv420p,"
                            "geq=lum='16+2*N':cb=128:cr=128",
                            "-c:v", "libx264", "-qp", "4", "-g", "25", "-bf", "3", "-x264-params",
                            "b-adapt=0", QString::fromStdString(counting_)});
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static inline MediaDir* media_ = nullptr;
    static inline std::string red_blue_;
    static inline std::string short_;
    static inline std::string counting_;
};

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST_F(VideoFrames, FirstAndLastFrames) {
    const QImage first = vf::grab_video_frame(red_blue_);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(160, 120));
    EXPECT_GT(centre(first).red(), 200);
    EXPECT_LT(centre(first).blue(), 60);

    const QImage last = vf::grab_last_video_frame(red_blue_);
    ASSERT_FALSE(last.isNull());
    EXPECT_GT(centre(last).blue(), 200);
    EXPECT_LT(centre(last).red(), 60);

    // Shorter than the half-second look-back: played from the start.
    const QImage tail = vf::grab_last_video_frame(short_);
    ASSERT_FALSE(tail.isNull());
    EXPECT_GT(centre(tail).green(), 100);
    EXPECT_EQ(tail.size(), QSize(64, 48));
}

TEST_F(VideoFrames, FrameOnScreenAtAnyTime) {
    // Red until 2.0 s, blue after; times before the start give the first frame and times
    // past the end the last.
    const struct {
        double seconds;
        bool blue;
    } cases[] = {{-1.0, false}, {0.0, false}, {1.95, false}, {2.0, true},
                 {2.5, true},   {2.99, true}, {60.0, true}};
    vf::av::VideoReader reader(red_blue_);
    for (const bool fresh : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.seconds) + (fresh ? " fresh" : " one reader"));
            const QImage frame =
                fresh ? vf::video_frame_at(red_blue_, c.seconds) : reader.frame_at(c.seconds);
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(frame.size(), QSize(160, 120));
            EXPECT_GT(c.blue ? centre(frame).blue() : centre(frame).red(), 200);
            EXPECT_LT(c.blue ? centre(frame).red() : centre(frame).blue(), 60);
        }
    }
    // Backwards on the same reader seeks again.
    EXPECT_GT(centre(reader.frame_at(0.5)).red(), 200);
}

// Which frame of the counting clip an image shows, from its grey level.
int frame_number(const QImage& image) {
    constexpr double LEVELS_PER_FRAME = 2.0 * 255.0 / 219.0;
    return static_cast<int>(std::lround(centre(image).red() / LEVELS_PER_FRAME));
}

TEST_F(VideoFrames, ExactFrameWhateverTheWayThere) {
    static constexpr int FPS = 25;
    static constexpr int LAST = 99;
    // Forward within a second, across key frames, backwards, both ends and half-way
    // between frames, in an order that takes every route through the reader.
    const double times[] = {0.0, 0.5, 0.52, 0.98, 1.0,  1.02, 2.7, 2.58, 0.3,   3.99,
                            3.0, 1.5, 1.9,  2.02, 3.46, 0.02, 5.0, -1.0, 2.979, 1.24};
    const auto expected = [](double t) { return std::clamp(int(std::floor(t * FPS)), 0, LAST); };
    vf::av::VideoReader reader(counting_);
    for (const double t : times) {
        SCOPED_TRACE(t);
        EXPECT_EQ(frame_number(reader.frame_at(t)), expected(t));
        EXPECT_EQ(frame_number(vf::video_frame_at(counting_, t)), expected(t));
    }
    // Every frame in turn, asked half-way through it, as a playing preview does.
    vf::av::VideoReader player(counting_);
    for (int n = 0; n <= LAST; ++n)
        EXPECT_EQ(frame_number(player.frame_at((n + 0.5) / FPS)), n) << n;
}

// A preview keeps its reader open while the playhead rests; the next frame, however
// much later, is no stalled read. (The clip is large enough that reading it goes to the
// file, not just the demuxer's buffer.)
TEST_F(VideoFrames, AReaderLeftIdleLongerThanItsTimeLimitStillAnswers) {
    const std::string detailed = media_->path("detailed.mp4");
    vf::test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "testsrc2=s=640x360:d=4:r=25", "-c:v", "libx264", "-g", "25",
                                  "-pix_fmt", "yuv420p", QString::fromStdString(detailed)});
    const std::chrono::milliseconds limit(300);
    for (const double next : {0.3, 1.6, 3.5}) {  // seeking back, decoding on, seeking on
        SCOPED_TRACE(next);
        vf::av::VideoReader reader(detailed, limit);
        ASSERT_FALSE(reader.frame_at(1.0).isNull());
        std::this_thread::sleep_for(limit * 2);
        QImage frame;
        EXPECT_NO_THROW(frame = reader.frame_at(next));
        EXPECT_FALSE(frame.isNull());
    }
}

bool finishes(const vf::av::ScrubFrames& frames) {
    for (int waited = 0; waited < 200 && !frames.finished(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return frames.finished();
}

TEST_F(VideoFrames, ScrubFramesStepWithinTheBudget) {
    constexpr std::size_t FRAME_BYTES = 64 * 48 * 4;
    const struct {
        std::size_t budget_frames;
        double finest_step;
        double expected_step;
    } cases[] = {{9, 0.05, 4.0 / 9}, {1000, 0.1234, 0.1234}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget_frames);
        vf::av::ScrubFrames frames(counting_, QSize(64, 48), c.budget_frames * FRAME_BYTES,
                                   c.finest_step);
        ASSERT_TRUE(finishes(frames));
        EXPECT_FALSE(frames.failure());
        EXPECT_NEAR(frames.step(), c.expected_step, 0.01);
        EXPECT_LE(frames.stored_frames(), c.budget_frames);
        EXPECT_EQ(frames.stored_frames(), std::size_t(std::ceil(4.0 / frames.step() - 1e-6)));
        for (const double t : {0.0, 0.3, 0.5, 1.7, 2.05, 3.99, 30.0}) {
            const double shown =
                std::min(std::floor(t / frames.step()), double(frames.stored_frames() - 1)) *
                frames.step();
            EXPECT_EQ(frame_number(frames.frame_near(t)), int(std::floor(shown * 25))) << t;
        }
    }
}

TEST_F(VideoFrames, ScrubFramesSayWhyThereAreNone) {
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{media_->write("notes.mp4", "plain text"), "not a media file"},
                 {media_->tone_wav("tone.wav", 0.0, 0.5, 0.0), "no video stream"}};
    for (const auto& c : cases) {
        vf::av::ScrubFrames frames(c.path, QSize(64, 48));
        ASSERT_TRUE(finishes(frames));
        ASSERT_TRUE(frames.failure());
        EXPECT_NE(frames.failure()->find(c.reason), std::string::npos) << *frames.failure();
        EXPECT_TRUE(frames.frame_near(0.0).isNull());
    }
}

TEST_F(VideoFrames, ScaledOnceToFitTheBoxAsked) {
    const struct {
        QSize box;
        QSize expected;
    } cases[] = {
        {{80, 80}, {80, 60}}, {{1000, 60}, {80, 60}}, {{320, 240}, {320, 240}}, {{}, {160, 120}}};
    for (const auto& c : cases) {
        const QImage frame = vf::video_frame_at(red_blue_, 1.0, c.box);
        EXPECT_EQ(frame.size(), c.expected);
        EXPECT_GT(centre(frame).red(), 200);
    }
}

TEST_F(VideoFrames, ContainerDuration) {
    EXPECT_NEAR(*vf::video_duration(red_blue_), 3.0, 0.1);
    EXPECT_NEAR(*vf::video_duration(short_), 0.3, 0.05);
    auto player = vf::load_player(red_blue_, nullptr, 5000);
    ASSERT_TRUE(player);
    EXPECT_GT(player->duration(), 2900);
}

TEST_F(VideoFrames, UnreadableFilesGiveNothing) {
    const std::string text = media_->write("clip.mp4", "plain text, not a video");
    const std::string pipe = media_->path("pipe.mp4");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& path : {text, media_->path("absent.mp4"), pipe}) {
        EXPECT_TRUE(vf::grab_video_frame(path, 2000).isNull());
        EXPECT_TRUE(vf::grab_last_video_frame(path, 2000).isNull());
        EXPECT_FALSE(vf::video_duration(path, 2000));
    }
}

}  // namespace
