// A new user's first steps in the real window: the sample opens built, and every file
// chooser opens where the user would look.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "images/image_discovery.h"
#include "models/project.h"
#include "timeline/timeline_model.h"
#include "ui/panels/explorer_panel.h"
#include "ui/panels/file_slot.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"
#include "ui/window_harness.h"

namespace vf::test {
namespace {

namespace fs = std::filesystem;

// HOME set to a folder of the test's own for the window's life: the sample is copied into
// the user's Documents folder.
class PrivateHome {
public:
    PrivateHome() : saved_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~PrivateHome() { qputenv("HOME", saved_); }
    fs::path path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST(FirstSteps, SampleOpensBuiltAndChoosersStartInItsFolders) {
    PrivateHome home;
    WindowHarness w;
    QSignalSpy built(&w.controller(), &ProjectController::buildFinished);
    w.window->action_registry().get(ActionId::Demo)->trigger();
    ASSERT_TRUE(built.wait(120000)) << "the sample starts building by itself";
    ASSERT_FALSE(w.controller().model().clips().empty());
    const ProjectPaths& paths = w.controller().project().paths;
    ASSERT_TRUE(paths.images_dir && paths.subtitle);
    const fs::path sample = fs::path(*paths.images_dir).parent_path();
    EXPECT_EQ(sample.parent_path(), home.path() / "Documents");

    // Replacing a clip's image starts in the project's image folder.
    w.prompts.file_answers.clear();
    emit w.window->timeline().replaceImageRequested(
        QString::fromStdString(w.controller().model().clips().front().id));
    EXPECT_EQ(w.prompts.file_dialogs.back(), "Choose image");
    EXPECT_EQ(fs::path(w.prompts.last_proposed.toStdString()), fs::path(*paths.images_dir));

    // An input field starts at its own file.
    QTest::mouseClick(w.window->explorer().slot(KIND_SUBTITLE), Qt::LeftButton);
    EXPECT_EQ(fs::path(w.prompts.last_proposed.toStdString()),
              fs::path(*paths.subtitle).parent_path());

    // Save As proposes the file in the project's folder; Open then starts where it was saved.
    const QString saved = QString::fromStdString((sample / "mine.json").string());
    w.prompts.file_answers = {saved};
    w.window->action_registry().get(ActionId::SaveAs)->trigger();
    EXPECT_EQ(fs::path(w.prompts.last_proposed.toStdString()), sample / "timeline.json");
    ASSERT_TRUE(fs::is_regular_file(sample / "mine.json"));
    w.window->action_registry().get(ActionId::Open)->trigger();
    EXPECT_EQ(fs::path(w.prompts.last_proposed.toStdString()), sample);
}

TEST(FirstSteps, ChoosersOfAnEmptyProjectStartAtHomeOrTheLastFolderUsed) {
    PrivateHome home;
    WindowHarness w;
    const fs::path music = home.path() / "music";
    fs::create_directories(music);
    w.prompts.file_answers = {QString::fromStdString((music / "voice.wav").string())};
    QTest::mouseClick(w.window->explorer().slot(KIND_AUDIO), Qt::LeftButton);
    EXPECT_EQ(w.prompts.last_proposed.toStdString(), home.path().string())
        << "not the folder the program was started in";
    w.controller().new_project();
    QTest::mouseClick(w.window->explorer().slot(KIND_AUDIO), Qt::LeftButton);
    EXPECT_EQ(fs::path(w.prompts.last_proposed.toStdString()), music);
}

// Every toolbar entry says what it does, with its shortcut when it has one.
TEST(FirstSteps, ToolbarEntriesHaveTipsWithTheirShortcuts) {
    WindowHarness w;
    auto* bar = w.window->findChild<QToolBar*>("mainToolbar");
    ASSERT_NE(bar, nullptr);
    QStringList seen;
    for (QAction* entry : bar->actions()) {
        auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(entry));
        if (!button) continue;  // separators, the spacer and the brand label
        const QString label = button->text().remove('&');
        const QString tip = button->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << label.toStdString();
        EXPECT_NE(tip, label) << label.toStdString();
        if (qobject_cast<QToolButton*>(button) && !entry->shortcuts().isEmpty()) {
            const QString keys = entry->shortcuts().front().toString(QKeySequence::NativeText);
            EXPECT_TRUE(tip.endsWith(" (" + keys + ")")) << tip.toStdString();
        }
        seen << label;
    }
    for (const char* label : {"BUILD TIMELINE", "Play/Pause", "Undo", "EXPORT TO CAPCUT"})
        EXPECT_TRUE(seen.contains(label)) << label;
    EXPECT_TRUE(w.window->export_button()->toolTip().endsWith(" (Ctrl+E)"))
        << w.window->export_button()->toolTip().toStdString();
}

}  // namespace
}  // namespace vf::test
