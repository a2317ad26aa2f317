// The render dialog driven as a user would: choices remembered in the settings, a real
// render on its worker thread, a cancel that leaves no file.
#include "ui/dialogs/render_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <filesystem>

#include "fake_prompts.h"
#include "shell/config.h"
#include "widget_app.h"

namespace vf::test {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a one-clip project whose single 640x360 picture is written into a
// temporary folder that is also the render folder, so any video the dialog writes lands beside
// that picture and the folder's contents can be counted afterwards.
class RenderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_widget_app();
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = dir_.filePath(QStringLiteral("1.png"));
        ASSERT_TRUE(image.save(picture));
        // The project names pictures by key; this maps the key "1.png", which the clip refers to,
        // to the file just saved.
        project_.images["1.png"] = picture.toStdString();
        Clip clip;
        clip.image = "1.png";
        clip.end = 1.0;
        project_.timeline.clips = {clip};
        project_.timeline.duration = 1.0;
        // With the render folder set to dir_, the dialog proposes dir_/story.mp4, which is what
        // video() returns.
        config_.render_folder = dir_.path().toStdString();
    }
    QString video() const { return dir_.filePath(QStringLiteral("story.mp4")); }

    QTemporaryDir dir_;
    Project project_;
    AppConfig config_;
    PromptLog log_;
    // Declared after log_ because it is built with a reference to it; the dialog then reaches the
    // log only through these prompts.
    FakePrompts prompts_{log_};
};

// The dialog must open with the choices stored in config_ and, after a successful render, write
// the user's new choices back into the same config_.
TEST_F(RenderDialogTest, ProposesTheRememberedChoicesAndRemembersNewOnes) {
    config_.render_size = "1280x720";
    config_.fps = 25;
    config_.render_crf = 20;
    config_.render_fit = "fill";
    config_.render_motion = "gentle";
    config_.render_burn_subtitles = true;
    RenderDialog dialog(project_, QStringLiteral("story"), config_, prompts_);
    EXPECT_EQ(dialog.output_path(), video());
    render::RenderOptions options = dialog.chosen_options();
    EXPECT_EQ(options.video.size, QSize(1280, 720));
    EXPECT_EQ(options.video.fps, 25);
    EXPECT_EQ(options.video.crf, 20);
    EXPECT_EQ(options.fit, render::FitMode::Fill);
    EXPECT_EQ(options.motion, render::Motion::Gentle);
    EXPECT_TRUE(options.burn_subtitles);

    // The dialog's one spin box holds the quality value: setting 30 here is why render_crf reads
    // 30 below.
    dialog.findChild<QSpinBox*>()->setValue(30);
    auto combos = dialog.findChildren<QComboBox*>();
    // The combos are taken in their creation order: size, one left untouched, fit, then motion;
    // index 0 of fit ends as "blur" and index 0 of motion as "none".
    ASSERT_EQ(combos.size(), 4);
    combos[0]->setCurrentText(QStringLiteral("1080x1080"));
    combos[2]->setCurrentIndex(0);  // the blurred copy
    combos[3]->setCurrentIndex(0);  // no motion
    dialog.findChild<QCheckBox*>()->setChecked(false);
    // The spy is attached before starting so an early finish is not missed; its first argument is
    // the success flag.
    QSignalSpy done(&dialog, &RenderDialog::finished_rendering);
    ASSERT_TRUE(dialog.start_render());
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(fs::exists(video().toStdString()));
    EXPECT_EQ(config_.render_size, "1080x1080");
    EXPECT_EQ(config_.render_crf, 30);
    EXPECT_EQ(config_.render_fit, "blur");
    EXPECT_EQ(config_.render_motion, "none");
    EXPECT_FALSE(config_.render_burn_subtitles);
    // Nothing in the test touches the frame rate, so the stored 25 must survive the save.
    EXPECT_EQ(config_.fps, 25);
}

TEST_F(RenderDialogTest, CancelStopsTheRenderAndLeavesNoFile) {
    // Ten minutes of video keeps the worker busy long enough that reject() below arrives while it
    // is still rendering.
    project_.timeline.clips[0].end = 600.0;  // long enough to be under way when cancelled
    project_.timeline.duration = 600.0;
    RenderDialog dialog(project_, QStringLiteral("story"), config_, prompts_);
    QSignalSpy done(&dialog, &RenderDialog::finished_rendering);
    ASSERT_TRUE(dialog.start_render());
    EXPECT_TRUE(dialog.rendering());
    dialog.reject();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(dialog.rendering());
    // A result of 0 is QDialog::Rejected: cancelling a render rejects the dialog rather than
    // accepting it.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(fs::exists(video().toStdString()));
    // Counting the folder's entries shows that no partial or temporary output was left behind, not
    // just the final name.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir_.path().toStdString()), fs::directory_iterator()),
        1);  // only the picture
}

// Clearing the only line edit, the file name, must make start_render refuse before any worker
// starts.
TEST_F(RenderDialogTest, AnEmptyFileNameIsRefused) {
    RenderDialog dialog(project_, QStringLiteral("story"), config_, prompts_);
    dialog.findChild<QLineEdit*>()->clear();
    EXPECT_FALSE(dialog.start_render());
    EXPECT_FALSE(dialog.rendering());
}

}  // namespace
}  // namespace vf::test
