// Recovery across real processes: a window changes its project, autosaves, and is killed
// with SIGKILL; a new window on the same settings folder offers the autosave and brings the
// change back.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "controllers/project_controller.h"
#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "support/test_support.h"
#include "ui/fake_prompts.h"
#include "ui/widget_app.h"
#include "ui/window/main_window.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

constexpr const char* CHILD_DIR = "VF_RECOVERY_CHILD_DIR";

fs::path sample_story() {
    return test::source_dir() / "samples" / "story.txt";
}

// Runs only inside the child process started below.
TEST(RecoveryChild, DISABLED_ChangeAutosaveAndWait) {
    const QByteArray dir = qgetenv(CHILD_DIR);
    ASSERT_FALSE(dir.isEmpty());
    test::ensure_widget_app();
    auto context = AppContext::create_in(fs::path(dir.toStdString()));
    context->config().autosave_interval = 5;
    test::PromptLog prompts;
    MainWindow window(*context, nullptr, std::make_unique<test::FakePrompts>(prompts));
    window.show();
    ASSERT_TRUE(window.controller().set_input(KIND_STORY, sample_story().string()));
    QSignalSpy saved(&window.controller().autosave(), &AutosaveService::saved);
    ASSERT_TRUE(saved.wait(20000));
    std::printf("AUTOSAVED\n");
    std::fflush(stdout);
    QTest::qWait(60000);  // killed long before this ends
}

TEST(RecoveryProcess, KilledWindowIsRecoveredOnTheNextStart) {
    test::ensure_widget_app();  // the program's own path comes from the application object
    QTemporaryDir dir;
    const fs::path config = fs::path(dir.path().toStdString()) / "config";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(CHILD_DIR, QString::fromStdString(config.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RecoveryChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    while (!output.contains("AUTOSAVED") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("AUTOSAVED")) << output.toStdString();
    child.kill();  // SIGKILL: nothing runs at exit
    child.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    test::ensure_widget_app();
    auto context = AppContext::create_in(config);
    test::PromptLog prompts;
    prompts.yes_no_answers = {true};
    MainWindow window(*context, nullptr, std::make_unique<test::FakePrompts>(prompts));
    window.check_recovery();
    ASSERT_EQ(prompts.questions, QStringList{"Recover project"});
    EXPECT_EQ(window.controller().project().paths.story, sample_story().string());
    EXPECT_TRUE(window.controller().dirty());
    prompts.unsaved_answers = {UnsavedAnswer::Discard};
    window.close();
}

}  // namespace
}  // namespace vf
