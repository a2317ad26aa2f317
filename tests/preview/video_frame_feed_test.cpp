// Frames of a video clip at the playhead: the frame for the time asked, the newest request
// winning over the ones it replaced, and a damaged file given up once.
#include "preview/video_frame_feed.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "support/run_tool.h"
#include "support/test_support.h"

namespace vf {
namespace {

// Red for the first second, blue for the next.
class VideoFrameFeedTest : public ::testing::Test {
protected:
    // Runs once for the suite: a two-second 160×120 H.264 video, red for its first second and blue
    // for its second, in a heap folder deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        test::ensure_gui_app();
        dir_ = new QTemporaryDir;
        red_blue_ = dir_->filePath("red_blue.mp4").toStdString();
        test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "color=c=red:s=160x120:d=1:r=25", "-f", "lavfi", "-i",
                                  "color=c=blue:s=160x120:d=1:r=25", "-filter_complex",
                                  "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt",
                                  "yuv420p", QString::fromStdString(red_blue_)});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Waits for the frame of exactly that request.
    static std::optional<VideoFrame> frame_for(const VideoFrameFeed& feed,
                                               const VideoFrameRequest& request) {
        // Polls the newest frame for the clip until it belongs to exactly this request, so a frame
        // left over from an earlier request does not count.
        std::optional<VideoFrame> frame;
        const bool arrived = QTest::qWaitFor(
            [&] {
                frame = feed.latest_for(request.clip);
                return frame && frame->request == request;
            },
            20000);
        return arrived ? frame : std::nullopt;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline std::string red_blue_;
};

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The 160×120 video is 4:3, so it fits the 80×80 box as 80×60 with its shape kept.
TEST_F(VideoFrameFeedTest, EachTimeGetsItsOwnFrameScaledIntoTheBox) {
    VideoFrameFeed feed;
    struct Case {
        double seconds;
        bool red;
    };
    for (const Case& c : {Case{0.5, true}, Case{1.5, false}, Case{0.2, true}}) {
        const VideoFrameRequest request{"clip-1", red_blue_, c.seconds, QSize(80, 80)};
        feed.request(request);
        const auto frame = frame_for(feed, request);
        ASSERT_TRUE(frame) << c.seconds;
        EXPECT_EQ(frame->image.size(), QSize(80, 60)) << c.seconds;
        const QColor colour = centre(frame->image);
        // A frame counts as red when red is high and blue low, and as blue the other way round.
        EXPECT_EQ(colour.red() > 180 && colour.blue() < 80, c.red) << c.seconds;
        EXPECT_EQ(colour.blue() > 180 && colour.red() < 80, !c.red) << c.seconds;
    }
}

TEST_F(VideoFrameFeedTest, OnlyTheNewestRequestIsDecodedAfterTheRunningOne) {
    VideoFrameFeed feed;
    QSignalSpy ready(&feed, &VideoFrameFeed::frameReady);
    VideoFrameRequest request{"clip-1", red_blue_, 0.0, QSize(40, 30)};
    // 21 requests from 0 to 1.6 s in 0.08 s steps; the last one falls in the blue second.
    for (int step = 0; step <= 20; ++step) {
        request.seconds = step * 0.08;  // a scrub across the cut
        feed.request(request);
    }
    const auto frame = frame_for(feed, request);
    ASSERT_TRUE(frame);
    EXPECT_GT(centre(frame->image).blue(), 180);
    // The first request was running; the nineteen between were replaced by the last.
    EXPECT_EQ(feed.decodes_started(), 2);
    // One frameReady per decode: the running one and the newest one.
    EXPECT_EQ(ready.count(), 2);
    // Asking again for the frame already delivered starts no decode.
    feed.request(request);  // the frame shown already
    EXPECT_EQ(feed.decodes_started(), 2);
    EXPECT_FALSE(feed.latest_for("clip-2"));
}

TEST_F(VideoFrameFeedTest, ADamagedFileIsGivenUpOnce) {
    const std::string broken = dir_->filePath("broken.mp4").toStdString();
    // A text file with a video's name; decoding it fails.
    std::ofstream(broken) << "not a video at all";
    VideoFrameFeed feed;
    const VideoFrameRequest request{"clip-1", broken, 0.5, QSize(40, 30)};
    feed.request(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.has_failed(broken); }, 20000));
    // After the failure the clip's latest frame exists but holds a null image.
    EXPECT_TRUE(feed.latest_for("clip-1")->image.isNull());
    // A new time in a file that has failed starts no decode.
    feed.request({"clip-1", broken, 0.9, QSize(40, 30)});
    EXPECT_EQ(feed.decodes_started(), 1);
    // forget_all clears both the failed files and the stored frames.
    feed.forget_all();
    EXPECT_FALSE(feed.has_failed(broken));
    EXPECT_FALSE(feed.latest_for("clip-1"));
}

}  // namespace
}  // namespace vf
