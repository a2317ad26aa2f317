// A scene shown by a video clip: the real window decodes its frames off the GUI thread;
// the timeline's thumbnail is the first frame, the preview the frame at the playhead's
// offset into the clip, never the "not found" placeholder.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>

#include "controllers/project_controller.h"
#include "images/image_cache.h"
#include "preview/playback_controller.h"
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

    // Until the new frame is decoded, the last one stays rather than a placeholder.
    w.window->playback().seek(1.5);
    EXPECT_TRUE(bluish(centre_of(*preview))) << centre_of(*preview).name().toStdString();
    ASSERT_TRUE(frame_shown(1.5));
    EXPECT_TRUE(reddish(centre_of(*preview))) << centre_of(*preview).name().toStdString();
}

}  // namespace
}  // namespace vf
