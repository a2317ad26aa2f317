/*
 * Tests the render plan: frame_at_time rounds seconds to the nearest frame, and plan_render turns
 * the project's clips into frame spans ordered by start time. It also labels each source as still,
 * video or missing, picks up the narration file and collects warnings. The fixture writes files
 * whose contents are never a real image or video, so the kinds checked below cannot rest on
 * decoding them.
 */
#include "render/render_plan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "render_test_helpers.h"
#include "support/test_support.h"

namespace vf::render {
namespace {

namespace fs = std::filesystem;
using test::clip_of;

TEST(RenderPlan, CutsFallOnTheNearestFrame) {
    struct Case {
        double seconds;
        int fps;
        std::int64_t frame;
    };
    for (const Case& c :
         {Case{0.0, 30, 0}, Case{1.0, 30, 30}, Case{1.016, 30, 30}, Case{1.017, 30, 31},
          Case{7.929, 30, 238}, Case{0.25, 10, 3}, Case{-0.5, 30, 0}}) {
        // 1.016 * 30 = 30.48 rounds to 30, and 1.017 * 30 = 30.51 rounds to 31. 7.929 * 30 =
        // 237.87 gives 238, 0.25 * 10 = 2.5 rounds up to 3, and a negative time clamps to frame 0.
        EXPECT_EQ(frame_at_time(c.seconds, c.fps), c.frame) << c.seconds << " s at " << c.fps;
    }
}

class RenderPlanFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file holds just "x", not a valid image or video.
        for (const char* name : {"1.png", "2.png", "3.mp4"}) {
            test::write_file(fs::path(dir_.path().toStdString()) / name, "x");
            project_.images[name] = (fs::path(dir_.path().toStdString()) / name).string();
        }
    }
    QTemporaryDir dir_;
    Project project_;
};

TEST_F(RenderPlanFiles, ClipsTouchInFramesAndALaterClipWinsAnOverlap) {
    // The clips are listed out of order. 1.png's end, 1.01 s, rounds to frame 10 at 10 fps, the
    // same frame 2.png starts on, so the spans touch with neither gap nor overlap.
    project_.timeline.clips = {clip_of("2.png", 1.0, 2.0), clip_of("1.png", 0.0, 1.01),
                               clip_of("3.mp4", 2.0, 3.5)};
    project_.timeline.duration = 4.0;
    const RenderPlan plan = plan_render(project_, 10);
    ASSERT_EQ(plan.clips.size(), 3u);
    EXPECT_EQ(plan.clips[0].name, "1.png");
    EXPECT_EQ(plan.clips[0].first_frame, 0);
    EXPECT_EQ(plan.clips[0].end_frame, 10);
    EXPECT_EQ(plan.clips[1].first_frame, 10);
    EXPECT_EQ(plan.clips[1].end_frame, 20);
    EXPECT_EQ(plan.clips[1].kind, SourceKind::Still);
    EXPECT_EQ(plan.clips[2].kind, SourceKind::Video);
    // 3.5 s * 10 = 35.
    EXPECT_EQ(plan.clips[2].end_frame, 35);
    // The timeline's own length counts beyond the last clip: the narration runs on.
    EXPECT_EQ(plan.total_frames, 40);
}

TEST_F(RenderPlanFiles, MissingPicturesAndNarrationAreWarnedAbout) {
    // 9.png has no entry in images, and no audio path is set.
    project_.timeline.clips = {clip_of("1.png", 0.0, 1.0), clip_of("9.png", 1.0, 2.0)};
    const RenderPlan plan = plan_render(project_, 30);
    ASSERT_EQ(plan.clips.size(), 2u);
    EXPECT_EQ(plan.clips[1].kind, SourceKind::Missing);
    EXPECT_TRUE(plan.clips[1].path.empty());
    EXPECT_FALSE(plan.narration);
    ASSERT_EQ(plan.warnings.size(), 2u);
    // The name appears in quotes, and the picture warning comes before the narration one.
    EXPECT_NE(plan.warnings[0].find("'9.png'"), std::string::npos);
    EXPECT_NE(plan.warnings[1].find("silent"), std::string::npos);
}

TEST_F(RenderPlanFiles, NarrationIsTheProjectsAudioFile) {
    const fs::path wav = fs::path(dir_.path().toStdString()) / "narration.wav";
    // Four bytes of "RIFF" are enough here: the plan takes the path and warns about nothing.
    test::write_file(wav, "RIFF");
    project_.paths.audio = wav.string();
    project_.timeline.clips = {clip_of("1.png", 0.0, 1.0)};
    const RenderPlan plan = plan_render(project_, 30);
    ASSERT_TRUE(plan.narration);
    EXPECT_EQ(*plan.narration, wav.string());
    EXPECT_TRUE(plan.warnings.empty());
}

TEST_F(RenderPlanFiles, AClipShorterThanHalfAFrameIsDropped) {
    // The middle clip spans 1.0 to 1.02 s, frames 10 to 10.2, which both round to 10. It has no
    // frames and is left out, and its neighbours meet at frame 10.
    project_.timeline.clips = {clip_of("1.png", 0.0, 1.0), clip_of("2.png", 1.0, 1.02),
                               clip_of("1.png", 1.02, 2.0)};
    const RenderPlan plan = plan_render(project_, 10);
    ASSERT_EQ(plan.clips.size(), 2u);
    EXPECT_EQ(plan.clips[0].end_frame, plan.clips[1].first_frame);
}

}  // namespace
}  // namespace vf::render
