// The editor on the sample project (built from samples/ as the program builds it, with the
// narration's real waveform) at three zooms. The PNGs land in the build folder's
// "screenshots" for a person to look at; the test checks what can be checked by machine:
// every scene's box in its colour and speech under the subtitles.
#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

#include "controllers/build_worker.h"
#include "support/test_support.h"
#include "timeline_widget_support.h"
#include "ui/widgets/timeline/timeline_panel.h"

namespace vf {
namespace {

// Decodes thumbnails on the spot: good enough for a screenshot of eight images.
class DecodingThumbnails : public ThumbnailSource {
public:
    // Scales to the asked height keeping the aspect ratio, e.g. a 1600x900 image at height 60
    // becomes 106x60 in integer maths; with no valid size it reads at full size.
    QPixmap thumbnail(const QString& path, int height) override {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid() && size.height() > 0)
            reader.setScaledSize(QSize(size.width() * height / size.height(), height));
        return QPixmap::fromImage(reader.read());
    }
};

class TimelineScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_widget_app(); }
};

TEST_F(TimelineScreenshotTest, SampleProjectAtThreeZooms) {
    const auto samples = test::source_dir() / "samples";
    // Builds from the sample story, subtitles, images and narration the way the program does; the
    // build must yield eight clips.
    BuildWorker worker({(samples / "story.txt").string(), (samples / "narration.srt").string(),
                        (samples / "images").string(), (samples / "narration.wav").string()},
                       {});
    BuildResult built = worker.execute();
    ASSERT_EQ(built.timeline.clips.size(), 8u);
    // The project is assembled from the build result, and the model below reads it through a
    // pointer, so it must outlive the model.
    Project project;
    project.subtitles = built.subtitles;
    project.timeline = built.timeline;
    project.images = built.images;
    project.audio_duration = built.audio_duration;
    TimelineModel model;
    model.set_project(&project);
    QUndoStack stack;

    // Registered so the loaded() signal's argument can be stored by QSignalSpy and read back with
    // qvariant_cast.
    qRegisterMetaType<WaveformResult>();
    WaveformLoader loader(QString::fromStdString((samples / "narration.wav").string()));
    QSignalSpy loaded(&loader, &WaveformLoader::loaded);
    loader.start();
    // Waits up to 60 s for decoding; then waits for the loader's thread to finish before the
    // result is used.
    ASSERT_TRUE(loaded.wait(60000));
    loader.wait();
    const auto wave = qvariant_cast<WaveformResult>(loaded.at(0).at(0));

    DecodingThumbnails thumbs;
    TimelinePanel panel;
    panel.resize(1500, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.set_context(&model, &stack, &project.images, &thumbs, 30);
    panel.set_subtitles(project.subtitles);
    // The longer of the clips and the audio, so the whole narration stays on the timeline.
    panel.set_duration(std::max(model.duration(), project.audio_duration));
    panel.set_waveform(wave, "narration.wav");
    TimelineCanvas* canvas = panel.canvas();

    const QString folder = QString::fromStdString((test::binary_dir() / "screenshots").string());
    QDir().mkpath(folder);
    const Clip& third = model.clips()[2];
    struct View {
        const char* name;
        double pps, offset, playhead;
    };
    // A zoom of 0 means fit; the other two views centre on the third clip's start.
    const View views[] = {{"fit", 0, 0, 20.0},
                          {"80pps", 80, 10, third.start},
                          {"400pps", 400, third.start - 1.0, third.start}};
    for (const View& v : views) {
        if (v.pps > 0)
            canvas->set_zoom(v.pps);
        else
            canvas->zoom_fit();
        canvas->set_offset(v.offset);
        panel.set_playhead(v.playhead, false);
        // Lets layout and painting catch up before grabbing.
        QCoreApplication::processEvents();
        const QImage shot = panel.grab().toImage();
        EXPECT_TRUE(shot.save(folder + "/timeline_" + v.name + ".png")) << v.name;

        const QImage image = canvas->grab().toImage();
        for (const Clip& clip : model.clips()) {
            const double x = canvas->time_to_x((clip.start + clip.end) / 2);
            // Skips clips whose middle is off the canvas or within 5 px of either side.
            if (x < LABEL_W + 5 || x > image.width() - 5) continue;
            // Row 60 below the image track's top is checked against the scene's colour.
            EXPECT_EQ(image.pixel(static_cast<int>(x), IMAGE_TRACK.top + 60),
                      scene_color(clip.scene, false).rgb())
                << v.name << " scene " << clip.scene;
        }
        // Speech under (most) subtitles: the waveform lines up with them.
        int shown = 0, voiced = 0;
        for (const Subtitle& sub : project.subtitles) {
            const double x = canvas->time_to_x((sub.start + sub.end) / 2);
            if (x < LABEL_W + 5 || x > image.width() - 5) continue;
            ++shown;
            bool green = false;
            for (int y = AUDIO_TRACK.top; y < AUDIO_TRACK.bottom() && !green; ++y)
                green = image.pixelColor(static_cast<int>(x), y) == QColor("#4fa377");
            voiced += green;
        }
        // At least 80 percent of the subtitles on screen must have green waveform under their
        // middle: 8 of 10 passes, 7 of 10 fails; with none on screen the check passes.
        EXPECT_GE(voiced * 10, shown * 8) << v.name << ": " << voiced << " of " << shown;
    }
}

}  // namespace
}  // namespace vf
