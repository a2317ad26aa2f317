// The desktop program's entry point.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>
#include <vector>

#include "audio/media_backend.h"
#include "controllers/project_controller.h"
#include "crash/crash_handler.h"
#include "crash/crash_test_trigger.h"
#include "i18n/i18n.h"
#include "i18n/qt_translation.h"
#include "preview/playback_controller.h"
#include "selftest/self_test.h"
#include "shell/app_context.h"
#include "shell/app_info.h"
#include "shell/start_options.h"
#include "ui/app_icon.h"
#include "ui/style.h"
#include "ui/updates/background_checks.h"
#include "ui/window/main_window.h"
#include "updates/update_settings.h"

namespace {

// Widgets and standard dialogs only: the log, which quotes Qt's network and file errors,
// stays English.
void install_qt_translation(QApplication& app) {
    auto* translator = new vf::WidgetTextTranslator(&app);
    if (translator->load("qtbase_tr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

// A desktop session is needed; without one (and without an explicit platform such as
// "offscreen"), say so instead of running a window nobody can see.
static bool has_display() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

int main(int argc, char** argv) {
    QElapsedTimer since_start;
    since_start.start();
    const vf::StartOptions options = vf::parse_start_options(argc, argv);
    // These answer on the terminal: no window, no display, no settings folder.
    if (options.help || options.version) {
        std::cout << (options.help ? vf::window_program_help() : vf::version_line() + "\n");
        return 0;
    }
    for (const std::string& unknown : options.unknown)
        std::cerr << "velnor-fenzo: ignoring unknown option " << unknown << " (see --help)\n";
    const auto runtime_dir = vf::prepare_quiet_terminal(options.verbose);
    vf::prefer_gstreamer_backend();
    // --self-test runs instead of everything else, without interaction; its window is
    // built off screen so nothing flashes on the user's desktop.
    if (options.self_test) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        vf::SelfTestSeams seams;
        seams.open_main_window = [](vf::AppContext& context) {
            vf::MainWindow window(context);
            window.show();
            window.close();
        };
        return vf::SelfTest(std::move(seams)).run();
    }
    if (!has_display()) {
        std::cerr << vf::APP_NAME
                  << " needs a desktop session (no display found); the command-line tool "
                     "velnor-fenzo-cli works without one.\n";
        return 2;
    }
    auto context = vf::AppContext::create();
    context->logger->info("Starting {}", vf::APP_NAME);
    vf::set_language(context->config().language);
    QLoggingCategory::setFilterRules("qt.multimedia.ffmpeg*=false");

    vf::CrashGuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(vf::APP_NAME);
    QApplication::setOrganizationName(vf::ORG_NAME);
    QApplication::setWindowIcon(vf::application_icon());
    if (vf::current_language() == "tr") install_qt_translation(app);
    vf::apply_dark_theme(app);

    // The emergency save looks at the windows made so far; before the first, it does nothing.
    std::vector<vf::MainWindow*> windows;
    const auto emergency_save = [&windows] {
        if (!windows.empty()) windows.front()->controller().autosave().save_now();
    };
    auto& crash_handler =
        vf::install_crash_handler(context->config_manager->log_dir(), emergency_save);
    crash_handler.set_dialog([](const QString& title, const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), title, text);
    });

    vf::MainWindow window(*context);
    window.playback().prepare_player_in_background();
    windows.push_back(&window);
    window.show();
    const vf::UpdateSettings update_settings = vf::UpdateSettings::defaults();
    auto* checks =
        new vf::BackgroundChecks(&window, *context->config_manager, window.prompts(),
                                 vf::BackgroundCheckHooks::standard(
                                     &window, update_settings, context->config_manager->log_dir()));
    window.set_background_checks(checks);
    checks->start_update_check();
    checks->start_message_check();
    checks->start_update_timer();

    const QFileInfo project_file(QString::fromStdString(options.project.value_or("")));
    if (options.project && project_file.isFile()) {
        window.open_path(project_file.absoluteFilePath());
    } else {
        // A recovered project is what the user came back for; no welcome over it.
        if (!window.check_recovery()) window.show_welcome();
    }
    // The first pass of the event loop comes after the window's first paint.
    QTimer::singleShot(0, &window, [&context, &since_start] {
        context->logger->info("Window ready {} ms after start", since_start.elapsed());
    });
    // Test-only: inert unless VELNOR_FENZO_CRASH_TEST names a failure to provoke.
    std::unique_ptr<vf::CrashTestTrigger> trigger;
    if (auto mode = vf::CrashTestTrigger::mode_from_environment()) {
        trigger = std::make_unique<vf::CrashTestTrigger>(*mode, &window, emergency_save);
        trigger->start();
    }
    return QApplication::exec();
}
