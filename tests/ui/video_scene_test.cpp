// A scene shown by a video clip: the real window decodes its frame off the GUI thread and
// shows it on the timeline and in the preview, never the "not found" placeholder.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "controllers/project_controller.h"
#include "images/image_cache.h"
#include "preview/playback_controller.h"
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

TEST(VideoSceneClips, ThumbnailAndPreviewShowTheVideosFrame) {
    test::WindowHarness w;
    const fs::path video = w.base / "media" / "red.mp4";
    fs::create_directories(video.parent_path());
    ASSERT_TRUE(test::run_command(
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=160x120:d=2:r=25 -pix_fmt "
        "yuv420p -c:v libx264 '" +
        video.string() + "'"));
    Project project;
    project.images["red.mp4"] = video.string();
    Clip clip;
    clip.scene = 1;
    clip.image = "red.mp4";
    clip.end = 2.0;
    project.timeline.clips = {clip};
    project.timeline.duration = 2.0;
    project.audio_duration = 2.0;
    const fs::path file = w.base / "video.vfproj.json";
    w.context->repository->save(project, file.string());
    w.controller().load(file.string());
    w.window->resize(1200, 800);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    w.window->playback().seek(1.0);

    ImageCache& cache = w.window->image_cache();
    std::optional<QPixmap> thumbnail;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (thumbnail = cache.thumbnail(video.string(), 40)).has_value(); }, 30000))
        << "failed: " << cache.is_failed(video.string());
    EXPECT_EQ(thumbnail->height(), 40);
    const QImage thumb = thumbnail->toImage();
    EXPECT_TRUE(reddish(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2)));

    PreviewCanvas* preview = w.window->preview().canvas();
    EXPECT_EQ(preview->current_image_path(), video.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pixmap(video.string()).has_value(); }, 30000));
    QTest::qWait(50);
    const QImage shown = preview->grab().toImage();
    EXPECT_TRUE(reddish(shown.pixelColor(shown.width() / 2, shown.height() / 3)))
        << shown.pixelColor(shown.width() / 2, shown.height() / 3).name().toStdString();
}

}  // namespace
}  // namespace vf
