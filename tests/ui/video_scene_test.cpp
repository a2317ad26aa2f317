// A scene shown by a video clip: the real window decodes its frames off the GUI thread;
// the timeline's thumbnail is the first frame, the preview the frame at the playhead's
// offset into the clip, never the "not found" placeholder.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>
#include <vector>

#include "audio/video_reader.h"
#include "controllers/project_controller.h"
#include "images/image_cache.h"
#include "preview/playback_controller.h"
#include "preview/scrub_frame_store.h"
#include "preview/video_frame_feed.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/preview_panel.h"
#include "ui/window_harness.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

bool reddish(const QColor& c) {
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}
bool bluish(const QColor& c) {
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

QColor centre_of(QWidget& widget) {
    const QImage shown = widget.grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 3);
}

// Red for its first second, blue for the next; its clip starts at 1 s, so the playhead at
// 1.5 s is half a second into the video (red) and at 2.6 s 1.6 s into it (blue).
TEST(VideoSceneClips, ThumbnailIsTheFirstFramePreviewTheFrameAtThePlayhead) {
    test::WindowHarness w;
    const fs::path video = w.base / "media" / "red_blue.mp4";
    fs::create_directories(video.parent_path());
    test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                              "color=c=red:s=160x120:d=1:r=25", "-f", "lavfi", "-i",
                              "color=c=blue:s=160x120:d=1:r=25", "-filter_complex",
                              "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                              QString::fromStdString(video.string())});
    Project project;
    project.images["red_blue.mp4"] = video.string();
    Clip clip;
    clip.scene = 1;
    clip.image = "red_blue.mp4";
    clip.start = 1.0;
    clip.end = 3.0;
    project.timeline.clips = {clip};
    project.timeline.duration = 3.0;
    project.audio_duration = 3.0;
    const fs::path file = w.base / "video.vfproj.json";
    w.context->repository->save(project, file.string());
    w.controller().load(file.string());
    w.window->resize(1200, 800);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));

    ImageCache& cache = w.window->image_cache();
    std::optional<QPixmap> thumbnail;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (thumbnail = cache.thumbnail(video.string(), 40)).has_value(); }, 30000))
        << "failed: " << cache.is_failed(video.string());
    EXPECT_EQ(thumbnail->height(), 40);
    const QImage thumb = thumbnail->toImage();
    EXPECT_TRUE(reddish(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2)));

    PreviewCanvas* preview = w.window->preview().canvas();
    const auto frame_shown = [&](double playhead) {
        return QTest::qWaitFor(
            [&] {
                const auto frame = preview->video_frames().latest_for(clip.id);
                return frame && std::abs(frame->request.seconds - (playhead - clip.start)) < 0.01;
            },
            30000);
    };
    w.window->playback().seek(2.6);
    ASSERT_TRUE(frame_shown(2.6));
    EXPECT_EQ(preview->current_image_path(), video.string());
    EXPECT_TRUE(bluish(centre_of(*preview))) << centre_of(*preview).name().toStdString();

    // Until the new frame is decoded, a frame of the clip stays rather than a placeholder:
    // the scrubbing frame of that moment when it is built, the last frame before that.
    w.window->playback().seek(1.5);
    const QColor meanwhile = centre_of(*preview);
    EXPECT_TRUE(reddish(meanwhile) || bluish(meanwhile)) << meanwhile.name().toStdString();
    ASSERT_TRUE(frame_shown(1.5));
    EXPECT_TRUE(reddish(centre_of(*preview))) << centre_of(*preview).name().toStdString();
}

// A hue turned a tenth of the circle every second, with a single key frame, so an exact
// frame late in the clip is a long decode. After a jump, the preview shows the scrubbing
// frame of that moment before the exact frame arrives; a small move after it keeps the
// sharper exact frame rather than flicking to a scrubbing one.
TEST(VideoSceneClips, AJumpShowsTheScrubbingFrameOfThatMomentUntilTheExactFrameArrives) {
    test::WindowHarness w;
    const fs::path video = w.base / "media" / "hues.mp4";
    fs::create_directories(video.parent_path());
    test::run_tool("ffmpeg",
                   {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                    "color=c=red:s=320x180:d=10:r=25,hue=h=36*floor(t)", "-c:v", "libx264", "-g",
                    "250", "-pix_fmt", "yuv420p", QString::fromStdString(video.string())});
    // Each second's colour as the file holds it.
    std::vector<QColor> seconds;
    av::VideoReader reader(video.string());
    for (int s = 0; s < 10; ++s) {
        const QImage frame = reader.frame_at(s + 0.5);
        seconds.push_back(frame.pixelColor(frame.width() / 2, frame.height() / 2));
    }
    const auto second_shown = [&](PreviewCanvas& canvas) {
        const QColor c = centre_of(canvas);
        const auto distance = [&](const QColor& o) {
            return std::abs(c.red() - o.red()) + std::abs(c.green() - o.green()) +
                   std::abs(c.blue() - o.blue());
        };
        return std::min_element(
                   seconds.begin(), seconds.end(),
                   [&](const QColor& a, const QColor& b) { return distance(a) < distance(b); }) -
               seconds.begin();
    };

    Project project;
    project.images["hues.mp4"] = video.string();
    Clip clip;
    clip.scene = 1;
    clip.image = "hues.mp4";
    clip.end = 10.0;
    project.timeline.clips = {clip};
    project.timeline.duration = 10.0;
    project.audio_duration = 10.0;
    const fs::path file = w.base / "hues.vfproj.json";
    w.context->repository->save(project, file.string());
    w.controller().load(file.string());
    w.window->resize(1200, 800);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    PreviewCanvas* preview = w.window->preview().canvas();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->scrub_frames().finished(clip.id); }, 30000));

    const auto exact_shown = [&](double seconds) {
        return QTest::qWaitFor(
            [&] {
                preview->repaint();
                const auto shown = preview->shown_video_frame();
                return shown && shown->exact && std::abs(shown->seconds - seconds) < 1e-9;
            },
            30000);
    };
    for (const double jump : {7.5, 2.3, 9.9}) {
        w.window->playback().seek(jump);
        EXPECT_EQ(second_shown(*preview), static_cast<long>(jump)) << jump;
        const auto scrub = preview->shown_video_frame();
        ASSERT_TRUE(scrub) << jump;
        EXPECT_FALSE(scrub->exact) << jump;
        EXPECT_LE(scrub->seconds, jump);
        EXPECT_GT(scrub->seconds, jump - 1.0);
        ASSERT_TRUE(exact_shown(jump)) << jump;
        EXPECT_EQ(second_shown(*preview), static_cast<long>(jump)) << jump;
    }
    w.window->playback().seek(9.95);
    preview->repaint();
    ASSERT_TRUE(preview->shown_video_frame());
    EXPECT_TRUE(preview->shown_video_frame()->exact);
    EXPECT_DOUBLE_EQ(preview->shown_video_frame()->seconds, 9.9);
}

}  // namespace
}  // namespace vf
