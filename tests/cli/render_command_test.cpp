// velnor-fenzo-cli render, run as the real program: its options reach the video, and
// Ctrl+C stops it leaving neither the video nor its hidden partial file behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>

#include "audio/video_reader.h"
#include "storage/project_repository.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// The fixture paints a 640x360 dark blue picture and saves a project of one 2-second clip showing
// it. The project also holds one subtitle from 0.5 to 1.5 s. Tests may change project_ before
// calling save_project.
class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_regular_file(test::binary_dir() / "velnor-fenzo-cli"))
            GTEST_SKIP() << "velnor-fenzo-cli not built";
        test::ensure_gui_app();
        base_ = dir_.path().toStdString();
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(30, 40, 90));
        // Orange columns every 32 pixels give the picture detail, so moving it changes the colour
        // found at a fixed pixel.
        for (int x = 0; x < 640; x += 32)
            for (int y = 0; y < 360; ++y) picture.setPixelColor(x, y, QColor(200, 60, 20));
        ASSERT_TRUE(picture.save(QString::fromStdString((base_ / "1.png").string())));
        project_.images["1.png"] = (base_ / "1.png").string();
        Clip clip;
        clip.image = "1.png";
        clip.end = 2.0;
        project_.timeline.clips = {clip};
        project_.timeline.duration = 2.0;
        Subtitle subtitle;
        subtitle.start = 0.5;
        subtitle.end = 1.5;
        subtitle.text = "Once upon a time";
        project_.subtitles = {subtitle};
    }
    // Writes project_ as project.json. Changes made to project_ after this call never reach the
    // program.
    void save_project() { ProjectRepository().save(project_, path("project.json").toStdString()); }
    QString path(const char* name) const { return QString::fromStdString((base_ / name).string()); }
    QStringList render_args(const QStringList& extra) const {
        return QStringList{"render", "--project", path("project.json"), "--out", path("out.mp4")} +
               extra;
    }
    // Returns the sorted names of the entries directly in the temporary directory. Tests compare
    // this against an exact list, so any output or leftover partial file shows up.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(base_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    QString cli() const {
        return QString::fromStdString((test::binary_dir() / "velnor-fenzo-cli").string());
    }

    QTemporaryDir dir_;
    fs::path base_;
    Project project_;
};

// Renders at 320x180 and 10 fps. A pixel near the corner is compared between frames near the start
// and near the end. The frame at 1.0 s lies inside the subtitle's 0.5–1.5 s window, and its lower
// half is searched for bright pixels.
TEST_F(RenderCommand, MotionAndSubtitleOptionsReachTheVideo) {
    save_project();
    QProcess process;
    process.start(cli(), render_args({"--size", "320x180", "--fps", "10", "--motion", "gentle",
                                      "--burn-subtitles"}));
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    av::VideoReader reader(path("out.mp4").toStdString());
    const QImage first = reader.frame_at(0.05);
    const QImage with_text = reader.frame_at(1.0);
    const QImage last = reader.frame_at(1.95);
    EXPECT_NE(first.pixelColor(3, 3), last.pixelColor(3, 3)) << "the picture did not move";
    int bright = 0;
    // The two painted colours have lightness (90+30)/2 = 60 and (200+20)/2 = 110. Pixels above 220
    // are therefore taken as subtitle text, and more than 40 of them count as a subtitle.
    for (int y = 90; y < 180; ++y)
        for (int x = 0; x < 320; ++x) bright += with_text.pixelColor(x, y).lightness() > 220;
    EXPECT_GT(bright, 40) << "no subtitle";
}

TEST_F(RenderCommand, UnknownMotionIsAUsageError) {
    save_project();
    QProcess process;
    process.start(cli(), render_args({"--motion", "wild"}));
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_NE(process.readAllStandardError().indexOf("--motion takes none or gentle"), -1);
    // A rejected option leaves only the inputs: neither out.mp4 nor a partial file.
    EXPECT_EQ(files(), (std::vector<std::string>{"1.png", "project.json"}));
}

// Rendering a ten-minute moving still takes long enough to be interrupted half-way.
TEST_F(RenderCommand, CtrlCStopsTheRenderAndLeavesNoFileBehind) {
    // Stretching the clip to 600 s makes the render long enough to still be running when
    // interrupted.
    project_.timeline.clips[0].end = 600.0;
    project_.timeline.duration = 600.0;
    save_project();
    QProcess process;
    process.start(cli(), render_args({"--size", "640x360", "--motion", "gentle"}));
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    auto partial_exists = [&] {
        for (const std::string& name : files())
            if (name.ends_with(".part")) return true;
        return false;
    };
    while (!partial_exists() && clock.elapsed() < 30000) QThread::msleep(20);
    ASSERT_TRUE(partial_exists());
    QThread::msleep(300);  // under way: frames are being written
    // Sends SIGINT straight to the child, as Ctrl+C in a terminal would. This uses the POSIX kill
    // call.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // NormalExit means the program handled the signal and returned by itself. 130 is 128 plus
    // SIGINT's number 2, the usual shell code for an interrupted command.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_NE(process.readAllStandardError().indexOf("interrupted"), -1);
    EXPECT_EQ(files(), (std::vector<std::string>{"1.png", "project.json"}));
}

}  // namespace
}  // namespace vf
