// The preview of the bundled sample project at a cut, saved as a picture into the build
// folder for a person to look at (run under Xvfb for the real platform's fonts). The
// checks are what a glance at the picture would check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "images/image_cache.h"
#include "matching/scene_matcher.h"
#include "story/story_parser.h"
#include "subtitle/srt_parser.h"
#include "support/test_support.h"
#include "timeline/timeline_builder.h"
#include "timeline/timeline_model.h"
#include "ui/widget_app.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/preview_panel.h"

namespace vf {
namespace {

using test::ensure_widget_app;

TEST(PreviewScreenshot, SampleProjectAtACut) {
    ensure_widget_app();
    const auto samples = test::source_dir() / "samples";
    Project project;
    project.images = scan_images((samples / "images").string());
    project.scenes = StoryParser().parse_file((samples / "story.txt").string());
    project.subtitles = SrtParser().parse_file((samples / "narration.srt").string());
    SceneMatcher matcher;
    project.matches = matcher.match(project.subtitles, project.scenes);
    matcher.prune_nonmonotonic(project.subtitles, project.matches);
    matcher.rescue(project.subtitles, project.scenes, project.matches);
    project.timeline = TimelineBuilder().build(project.subtitles, project.matches, project.images,
                                               0.0, project.scenes);
    TimelineModel model;
    model.set_project(&project);
    ASSERT_GE(model.clips().size(), 3u);

    ImageCache cache;
    PreviewPanel panel;
    panel.resize(960, 640);
    panel.canvas()->set_sources(&model, &project.subtitles, &project.images, &cache);
    panel.set_duration(model.duration());
    // Just after the second cut, where the new scene's first subtitle is spoken.
    const double cut = model.clips()[2].start;
    panel.set_time(cut + 0.25);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const std::string path = panel.canvas()->current_image_path();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pixmap(path).has_value(); }, 10000));
    QTest::qWait(50);

    const QImage shot = panel.grab().toImage();
    const auto file = test::binary_dir() / "preview-at-cut.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string())));
    std::printf("preview screenshot: %s\n", file.string().c_str());
    EXPECT_EQ(panel.canvas()->current_clip()->id, model.clips()[2].id);
    EXPECT_TRUE(panel.canvas()->current_subtitle() != nullptr);
}

}  // namespace
}  // namespace vf
