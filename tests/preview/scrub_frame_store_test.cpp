// The scrubbing frames of the clips shown lately: the frame of the moment asked for the
// file asked, the least recently shown clip dropped past the limit, and a clip's frames
// dropped when it no longer shows that file.
#include "preview/scrub_frame_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "support/run_tool.h"
#include "support/test_support.h"

namespace vf {
namespace {

// Red for its first second, then green, then blue; the other file is all white.
class ScrubFrameStoreTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder is made on the heap so the videos outlive each
    // test, and TearDownTestSuite deletes it with its files.
    static void SetUpTestSuite() {
        test::ensure_gui_app();
        dir_ = new QTemporaryDir;
        steps_ = dir_->filePath("steps.mp4").toStdString();
        white_ = dir_->filePath("white.mp4").toStdString();
        // Three one-second 160×120 clips at 25 fps (red, lime, blue) are joined by concat into one
        // three-second H.264 video.
        test::run_tool("ffmpeg", {"-nostdin",
                                  "-loglevel",
                                  "error",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=red:s=160x120:d=1:r=25",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=lime:s=160x120:d=1:r=25",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=blue:s=160x120:d=1:r=25",
                                  "-filter_complex",
                                  "[0][1][2]concat=n=3:v=1:a=0",
                                  "-c:v",
                                  "libx264",
                                  "-pix_fmt",
                                  "yuv420p",
                                  QString::fromStdString(steps_)});
        // One second of white, used as a different file for the same clip names.
        test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "color=c=white:s=160x120:d=1:r=25", "-c:v", "libx264", "-pix_fmt",
                                  "yuv420p", QString::fromStdString(white_)});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Building runs in the background; this waits up to 20 s for the clip to finish.
    static bool built(const ScrubFrameStore& store, const std::string& clip) {
        return QTest::qWaitFor([&] { return store.finished(clip); }, 20000);
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline std::string steps_;
    static inline std::string white_;
};

// Which of red, green, blue and white the frame's centre is.
char colour_of(const QImage& image) {
    // White is tested first because its red channel is also high and would otherwise be taken for
    // red; 180 separates full channels from empty ones.
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    const auto high = [](int v) { return v > 180; };
    if (high(c.red()) && high(c.green()) && high(c.blue())) return 'w';
    if (high(c.red())) return 'r';
    if (high(c.green())) return 'g';
    if (high(c.blue())) return 'b';
    return '?';
}

TEST_F(ScrubFrameStoreTest, AnswersWithTheFrameOfThatMomentInTheFileAsked) {
    ScrubFrameStore store;
    store.prepare("clip-1", steps_);
    ASSERT_TRUE(built(store, "clip-1"));
    struct Case {
        double seconds;
        char colour;
    };
    // 9.0 lies past the three-second end and must give the last frame, which is blue.
    for (const Case& c :
         {Case{0.5, 'r'}, Case{1.5, 'g'}, Case{2.5, 'b'}, Case{0.0, 'r'}, Case{9.0, 'b'}}) {
        const auto frame = store.frame_near("clip-1", steps_, c.seconds);
        ASSERT_TRUE(frame) << c.seconds;
        EXPECT_EQ(colour_of(frame->image), c.colour) << c.seconds;
        // The frame given is at or before the asked time, and for times inside the video less than
        // one step before it.
        EXPECT_LE(frame->seconds, c.seconds) << c.seconds;
        EXPECT_LT(frame->seconds, 3.0) << c.seconds;
        EXPECT_GT(frame->step, 0.0);
        if (c.seconds < 3.0) {
            EXPECT_GT(frame->seconds, c.seconds - frame->step) << c.seconds;
        }
    }
    // Stored frames are scaled to fit SCRUB_FRAME_BOX.
    EXPECT_LE(store.frame_near("clip-1", steps_, 1.0)->image.width(), SCRUB_FRAME_BOX.width());
    // Lookups match both the clip and the file, so either one differing gives nothing.
    EXPECT_FALSE(store.frame_near("clip-1", white_, 0.5)) << "another file";
    EXPECT_FALSE(store.frame_near("clip-2", steps_, 0.5)) << "another clip";

    // The clip given another file answers from that file only.
    store.prepare("clip-1", white_);
    ASSERT_TRUE(built(store, "clip-1"));
    EXPECT_FALSE(store.frame_near("clip-1", steps_, 0.5));
    EXPECT_EQ(colour_of(store.frame_near("clip-1", white_, 0.5)->image), 'w');
}

TEST_F(ScrubFrameStoreTest, KeepsOnlyTheClipsShownLatelyThatStillShowTheirFile) {
    // With these arguments the store keeps two clips, so preparing a third drops the one prepared
    // least recently.
    ScrubFrameStore store(std::size_t{8} << 20, 2);
    store.prepare("a", steps_);
    store.prepare("b", steps_);
    store.prepare("a", steps_);  // shown again: now "b" is the oldest
    store.prepare("c", white_);
    EXPECT_TRUE(store.has("a"));
    EXPECT_FALSE(store.has("b"));
    EXPECT_TRUE(store.has("c"));

    // Clips for which the predicate returns false are dropped; here "c" fails because it is not
    // "a".
    store.keep_only([](const std::string& clip, const std::string& path) {
        return clip == "a" && path == steps_;
    });
    EXPECT_TRUE(store.has("a"));
    EXPECT_FALSE(store.has("c"));
    ASSERT_TRUE(built(store, "a"));
    // 2.2 s falls in the third, blue second.
    EXPECT_EQ(colour_of(store.frame_near("a", steps_, 2.2)->image), 'b');

    // clear removes every clip, so later lookups find nothing.
    store.clear();
    EXPECT_FALSE(store.has("a"));
    EXPECT_FALSE(store.frame_near("a", steps_, 2.2));
}

}  // namespace
}  // namespace vf
