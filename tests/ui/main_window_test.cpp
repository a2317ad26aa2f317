#include "ui/window/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "storage/project_repository.h"
#include "support/test_support.h"
#include "ui/fake_prompts.h"
#include "ui/panels/explorer_panel.h"
#include "ui/panels/inspector_panel.h"
#include "ui/widget_app.h"
#include "ui/window/action_registry.h"
#include "ui/window/build_handler.h"
#include "ui/window_harness.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

fs::path samples() {
    return test::source_dir() / "samples";
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

struct Window : test::WindowHarness {
    using WindowHarness::WindowHarness;

    void drop(const std::vector<fs::path>& paths) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const auto& path : paths) urls << QUrl::fromLocalFile(q(path));
        mime->setUrls(urls);
        ExplorerPanel& explorer = window->explorer();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&explorer, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&explorer, &drop);
        delete mime;
    }
    void drop_sample_inputs() {
        drop({samples() / "story.txt", samples() / "narration.srt", samples() / "narration.wav",
              samples() / "images"});
    }
    bool build() {
        QSignalSpy finished(&controller(), &ProjectController::buildFinished);
        QTest::mouseClick(window->build_button(), Qt::LeftButton);
        return finished.count() > 0 || finished.wait(120000);
    }
    QString status() { return window->statusBar()->currentMessage(); }
};

TEST(MainWindow, FreshWindowHasUntitledTitleAndDisabledBuildAndExport) {
    Window w;
    EXPECT_EQ(w.window->windowTitle(), QString::fromUtf8("Untitled — Velnor Fenzo · Velnor Works"));
    EXPECT_FALSE(w.window->build_button()->isEnabled());
    EXPECT_FALSE(w.window->export_button()->isEnabled());
    EXPECT_FALSE(w.window->action_registry().get(ActionId::ExportCapCut)->isEnabled());
    EXPECT_FALSE(w.window->action_registry().get(ActionId::CancelBuild)->isEnabled());
    EXPECT_EQ(w.window->template_button()->text(), "Choose Template");
    EXPECT_FALSE(w.window->recent_menu()->isEnabled());
    EXPECT_EQ(w.status(), "Drop story.txt, subtitle.srt, voice.mp3 and images to begin");
}

TEST(MainWindow, ShortcutsFollowTheTableWithoutDuplicates) {
    Window w;
    const ActionRegistry& a = w.window->action_registry();
    const auto has = [&a](ActionId id, const char* sequence) {
        return a.get(id)->shortcuts().contains(QKeySequence(sequence));
    };
    EXPECT_TRUE(has(ActionId::SaveAs, "Ctrl+Shift+S"));
    EXPECT_EQ(a.get(ActionId::SaveAs)->shortcuts().count(QKeySequence("Ctrl+Shift+S")), 1);
    EXPECT_TRUE(has(ActionId::Quit, "Ctrl+Q"));
    EXPECT_EQ(a.get(ActionId::Delete)->shortcuts().value(0), QKeySequence("Backspace"));
    EXPECT_TRUE(has(ActionId::PrevScene, "PgUp") && has(ActionId::PrevScene, "Ctrl+Left") &&
                has(ActionId::PrevScene, "["));
    EXPECT_TRUE(has(ActionId::NextScene, "PgDown") && has(ActionId::NextScene, "]"));
    EXPECT_TRUE(has(ActionId::ZoomFit, "Ctrl+0"));
    EXPECT_TRUE(has(ActionId::CancelBuild, "Ctrl+."));
    EXPECT_TRUE(has(ActionId::ExportCapCut, "Ctrl+E"));
    EXPECT_TRUE(has(ActionId::SelectTemplate, "Ctrl+T"));
    EXPECT_EQ(a.get(ActionId::Quit)->menuRole(), QAction::QuitRole);
    EXPECT_EQ(a.get(ActionId::About)->menuRole(), QAction::AboutRole);
    // Tooltips name the first shortcut; every action's shortcut works from the window.
    EXPECT_EQ(a.get(ActionId::ZoomFit)->toolTip(), "Zoom to Fit (Ctrl+0)");
    EXPECT_EQ(a.get(ActionId::Welcome)->toolTip(), "Welcome");
    for (QAction* action : a.all()) EXPECT_TRUE(w.window->actions().contains(action));
}

TEST(MainWindow, DroppedInputsFillTheSlotsAndEnableTheBuild) {
    Window w;
    w.drop({samples() / "notes.pdf"});  // not an input: ignored
    EXPECT_FALSE(w.window->explorer().slot(KIND_STORY)->is_set());
    w.drop_sample_inputs();
    for (const InputKind kind : {KIND_STORY, KIND_SUBTITLE, KIND_AUDIO, KIND_IMAGES})
        EXPECT_TRUE(w.window->explorer().slot(kind)->is_set()) << input_kind_name(kind);
    EXPECT_TRUE(w.window->build_button()->isEnabled());
    EXPECT_TRUE(w.window->waveform_label().startsWith("narration.wav"));
    EXPECT_TRUE(w.window->windowTitle().startsWith("Untitled*"));
}

TEST(MainWindow, SlotClickReportsTheChosenFile) {
    Window w;
    FileSlot* slot = w.window->explorer().slot(KIND_STORY);
    w.prompts.file_answers = {q(samples() / "story.txt")};
    QTest::mouseClick(slot, Qt::LeftButton);
    EXPECT_EQ(w.prompts.file_dialogs, QStringList{"Choose: Story (story.txt)"});
    EXPECT_TRUE(slot->is_set());
    EXPECT_TRUE(slot->value_text().startsWith("story.txt"));
}

TEST(MainWindow, BuildShowsProgressThenTheSummary) {
    Window w;
    w.drop_sample_inputs();
    QSignalSpy started(&w.controller(), &ProjectController::buildStarted);
    ASSERT_TRUE(w.build());
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(w.window->progress_bar()->isVisible());
    EXPECT_FALSE(w.window->action_registry().get(ActionId::CancelBuild)->isEnabled());
    EXPECT_EQ(w.status(), "Timeline built: 8 clips, 19/19 subtitles matched");
    EXPECT_EQ(w.window->explorer().slot(KIND_STORY)->value_text(), "story.txt  (8 scenes)");

    // The inspector's override becomes one undoable command; undo restores the match.
    const MatchResult before = *w.controller().project().match_for_subtitle(3);
    emit w.window->inspector().overrideRequested(3, 1);
    EXPECT_EQ(w.controller().undo_stack().count(), 1);
    EXPECT_EQ(w.status(), "Subtitle #4 overridden to Scene 1");
    EXPECT_EQ(w.controller().project().match_for_subtitle(3)->status(), "MANUAL");
    w.window->action_registry().get(ActionId::Undo)->trigger();
    EXPECT_EQ(*w.controller().project().match_for_subtitle(3), before);
}

TEST(MainWindow, ClosingDuringABuildCancelsItAndDeliversNothing) {
    Window w;
    // The sample builds in milliseconds; a transcriber that holds on until it is cancelled
    // keeps the build running for as long as the test needs it to.
    w.controller().build_services().transcribe = [](const std::string&, const auto& progress,
                                                    const auto& cancelled, const std::string&) {
        progress(10);
        QDeadlineTimer limit(30000);
        while (!cancelled() && !limit.hasExpired()) QThread::msleep(5);
        return std::string("1\n00:00:00,000 --> 00:00:02,000\nToo late.\n");
    };
    w.drop({samples() / "story.txt", samples() / "narration.wav", samples() / "images"});
    QSignalSpy finished(&w.controller(), &ProjectController::buildFinished);
    QSignalSpy progress(&w.controller(), &ProjectController::buildProgress);
    QTest::mouseClick(w.window->build_button(), Qt::LeftButton);
    EXPECT_TRUE(w.window->action_registry().get(ActionId::CancelBuild)->isEnabled());
    ASSERT_TRUE(progress.wait(30000));
    w.prompts.unsaved_answers = {UnsavedAnswer::Discard};
    EXPECT_TRUE(w.window->close());
    EXPECT_FALSE(w.controller().is_building());
    QTest::qWait(200);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(w.controller().project().timeline.clips.empty());
}

TEST(MainWindow, UnsavedChangesQuestionDecidesTheClose) {
    Window w;
    w.drop({samples() / "story.txt"});
    ASSERT_TRUE(w.controller().dirty());
    w.window->show();
    w.prompts.unsaved_answers = {UnsavedAnswer::Cancel};
    EXPECT_FALSE(w.window->close());
    // Save on an untitled project becomes save-as; cancelling that keeps the window open.
    w.prompts.unsaved_answers = {UnsavedAnswer::Save};
    EXPECT_FALSE(w.window->close());
    EXPECT_TRUE(w.prompts.file_dialogs.contains("Save project"));
    // Save with a file name writes the project and closes.
    const fs::path target = w.base / "saved.json";
    w.prompts.unsaved_answers = {UnsavedAnswer::Save};
    w.prompts.file_answers = {q(target)};
    EXPECT_TRUE(w.window->close());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(w.context->config().recent_projects.front(), target.string());
}

TEST(MainWindow, SaveOpenAndRecentMenu) {
    Window w;
    w.drop({samples() / "story.txt", samples() / "images"});
    EXPECT_FALSE(w.status().startsWith("Drop "));  // the drop hint gives way to the project
    const fs::path target = w.base / "project.json";
    w.prompts.file_answers = {q(target)};
    w.window->action_registry().get(ActionId::Save)->trigger();
    EXPECT_FALSE(w.controller().dirty());
    EXPECT_EQ(w.window->windowTitle(),
              QString::fromUtf8("project.json — Velnor Fenzo · Velnor Works"));
    EXPECT_TRUE(w.status().startsWith("Saved: "));
    ASSERT_EQ(w.window->recent_menu()->actions().size(), 1);

    w.prompts.unsaved_answers.clear();
    w.window->action_registry().get(ActionId::New)->trigger();
    EXPECT_FALSE(w.controller().project_path().has_value());
    w.window->recent_menu()->actions().front()->trigger();
    EXPECT_EQ(w.controller().project_path(), target.string());
    EXPECT_TRUE(w.window->explorer().slot(KIND_STORY)->is_set());
    EXPECT_EQ(w.status(), "Opened: " + q(target));
}

TEST(MainWindow, BadProjectFilesGiveAClearMessageAndKeepTheProject) {
    Window w;
    w.drop({samples() / "story.txt"});
    const fs::path newer = w.base / "newer.json";
    test::write_file(newer, R"({"format": "vtl-builder", "version": 99, "story": []})");
    const fs::path binary = w.base / "binary.json";
    test::write_file(binary, std::string("\x00\x01\xff\xfe garbage", 12));
    const fs::path empty = w.base / "empty.json";
    test::write_file(empty, "");
    for (const auto& path : {newer, binary, empty, w.base / "missing.json"}) {
        w.prompts.boxes.clear();
        w.window->open_path(q(path));
        ASSERT_EQ(w.prompts.boxes.size(), 1u) << path;
        EXPECT_EQ(w.prompts.boxes.front().title, "Open failed") << path;
        EXPECT_FALSE(w.prompts.boxes.front().text.isEmpty());
        EXPECT_TRUE(w.controller().project().paths.story.has_value());
        EXPECT_TRUE(w.controller().dirty());
    }
}

TEST(MainWindow, BadInputFilesAreRefusedOrReportedWithoutCrash) {
    Window w;
    const fs::path empty_story = w.base / "story.txt";
    test::write_file(empty_story, "");
    const fs::path binary_story = w.base / "bin" / "story.txt";
    test::write_file(binary_story, std::string(4096, '\xff'));
    const fs::path unreadable = w.base / "locked.srt";
    test::write_file(unreadable, "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
    fs::permissions(unreadable, fs::perms::none);
    w.drop({empty_story, binary_story, unreadable});
    // Whatever was accepted, building reports a clear failure instead of crashing.
    w.drop({samples() / "images"});
    QSignalSpy failed(&w.controller(), &ProjectController::buildFailed);
    QSignalSpy finished(&w.controller(), &ProjectController::buildFinished);
    w.controller().build();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() + finished.count() > 0; }, 120000));
    if (failed.count()) {
        ASSERT_FALSE(w.prompts.boxes.empty());
        EXPECT_EQ(w.prompts.boxes.back().title, "Build failed");
    }
    fs::permissions(unreadable, fs::perms::owner_all);
}

TEST(MainWindow, DroppingAFolderOfTenThousandFilesStaysResponsive) {
    Window w;
    const fs::path folder = w.base / "many";
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) std::ofstream(folder / (std::to_string(i) + ".png"));
    w.drop({folder});
    EXPECT_TRUE(w.window->explorer().slot(KIND_IMAGES)->is_set());
    EXPECT_EQ(w.controller().project().images.size(), 10000u);
    EXPECT_TRUE(w.status().startsWith("images: "));
}

TEST(MainWindow, RecoveryOfferOpensTheAutosaveOrClearsTheLock) {
    for (const bool accept : {true, false}) {
        QTemporaryDir dir;
        const fs::path config = fs::path(dir.path().toStdString()) / "config";
        fs::create_directories(config);
        // A session that died: its lock names a process id that cannot be running.
        const fs::path autosave = config / "recovery.999999.timeline.json.autosave";
        Project project;
        project.paths.story = (samples() / "story.txt").string();
        ProjectRepository().save(project, autosave.string());
        test::write_file(
            config / "session.999999.lock",
            R"({"pid": 999999, "autosave": ")" + autosave.string() + R"(", "project": null})");
        test::ensure_widget_app();
        test::PromptLog prompts;
        prompts.yes_no_answers = {accept};
        auto context = AppContext::create_in(config);
        MainWindow window(*context, nullptr, std::make_unique<test::FakePrompts>(prompts));
        EXPECT_EQ(window.check_recovery(), accept);
        ASSERT_EQ(prompts.questions, QStringList{"Recover project"});
        EXPECT_EQ(window.controller().project().paths.story.has_value(), accept);
        EXPECT_EQ(window.controller().dirty(), accept);
        prompts.unsaved_answers = {UnsavedAnswer::Discard};
        window.close();
    }
}

TEST(MainWindow, BrokenSettingsFileIsReportedOnceAfterStart) {
    QTemporaryDir dir;
    const fs::path config = fs::path(dir.path().toStdString()) / "config";
    test::write_file(config / "config.json", "{ this is not json");
    test::ensure_widget_app();
    test::PromptLog prompts;
    auto context = AppContext::create_in(config);
    MainWindow window(*context, nullptr, std::make_unique<test::FakePrompts>(prompts));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.front().title, "Settings");
    window.close();
}

TEST(MainWindow, LanguageChoiceIsStoredAndAnnouncedOnce) {
    Window w;
    w.window->action_registry()
        .get(ActionId::LanguageEnglish)
        ->trigger();  // already the configured language
    EXPECT_TRUE(w.prompts.boxes.empty());
    w.window->action_registry().get(ActionId::LanguageTurkish)->trigger();
    EXPECT_EQ(w.context->config().language, "tr");
    ASSERT_EQ(w.prompts.boxes.size(), 1u);
    // Told in the language just chosen, while the running interface keeps its own.
    const auto turkish = [](const char* english) {
        return QString::fromStdString(turkish_table().at(english));
    };
    EXPECT_EQ(w.prompts.boxes.front().title, turkish("Language"));
    EXPECT_EQ(w.prompts.boxes.front().text,
              turkish("Restart the application to apply the language change."));
    EXPECT_EQ(current_language(), "en");
    w.window->action_registry().get(ActionId::LanguageEnglish)->trigger();
    ASSERT_EQ(w.prompts.boxes.size(), 2u);
    EXPECT_EQ(w.prompts.boxes.back().text, "Restart the application to apply the language change.");
}

TEST(MainWindow, TurkishInterfaceAndBuildMessagePrefixes) {
    Window w("tr");
    EXPECT_EQ(w.window->build_button()->text(), QString::fromStdString(t("BUILD TIMELINE")));
    EXPECT_NE(w.window->build_button()->text(), "BUILD TIMELINE");
    EXPECT_TRUE(w.window->action_registry().get(ActionId::LanguageTurkish)->isChecked());
    const QString missing = BuildHandler::translate_build_message("Missing inputs: story.txt");
    EXPECT_EQ(missing, QString::fromStdString(t("Missing inputs:")) + " story.txt");
    EXPECT_EQ(BuildHandler::translate_build_message("Something else"), "Something else");
}

}  // namespace
}  // namespace vf
