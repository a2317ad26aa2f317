// The desktop program's entry point.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>
#include <algorithm>
#include <cctype>
#include <iostream>

#include "audio/media_backend.h"
#include "controllers/project_controller.h"
#include "core/app_context.h"
#include "core/app_info.h"
#include "i18n/i18n.h"

// ---- crash handling and self-test: includes ----
#include <QMessageBox>
#include <QWidget>

#include "core/crash_handler.h"
#include "core/crash_test_trigger.h"
#include "selftest/self_test.h"
// ---- end crash handling and self-test ----

namespace {

// The first argument ending in ".json" (compared lower-cased), if any.
std::optional<std::string> project_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string lower = arg;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".json") == 0) return arg;
    }
    return std::nullopt;
}

void install_qt_translation(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load("qtbase_tr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

int main(int argc, char** argv) {
    vf::prefer_gstreamer_backend();
    // ---- crash handling and self-test: --self-test runs instead of everything else ----
    if (vf::self_test_requested(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        vf::SelfTestSeams seams;
        // Stand-in until MainWindow exists: replace the body with
        // { MainWindow window(context); window.show(); window.close(); }
        seams.open_main_window = [](vf::AppContext&) {
            QWidget window;
            window.setWindowTitle(vf::APP_NAME);
            window.show();
            window.close();
        };
        return vf::SelfTest(std::move(seams)).run();
    }
    // ---- end crash handling and self-test ----
    // Without any display (a server, a container) start offscreen instead of aborting.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto context = vf::AppContext::create();
    context->logger->info("Starting {}", vf::APP_NAME);
    vf::set_language(context->config().language);
    QLoggingCategory::setFilterRules("qt.multimedia.ffmpeg*=false");

    vf::CrashGuardedApplication<QApplication> app(argc, argv);  // crash handling: was QApplication
    QApplication::setApplicationName(vf::APP_NAME);
    QApplication::setOrganizationName(vf::ORG_NAME);
    if (vf::current_language() == "tr") install_qt_translation(app);

    vf::ProjectController controller(*context);

    // ---- crash handling: the handler, its emergency save and its dialog ----
    auto& crash_handler = vf::install_crash_handler(
        context->config_manager->log_dir(), [&controller] { controller.autosave().save_now(); });
    crash_handler.set_dialog([](const QString& title, const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), title, text);
    });
    // ---- end crash handling ----
    const auto argument = project_argument(argc, argv);
    if (argument && QFileInfo(QString::fromStdString(*argument)).isFile()) {
        const std::string path =
            QFileInfo(QString::fromStdString(*argument)).absoluteFilePath().toStdString();
        try {
            controller.load(path);
            std::cout << "Opened " << path << " (" << controller.project().timeline.clips.size()
                      << " clips)\n";
        } catch (const std::exception& e) {
            std::cerr << vf::t("Open failed") << ": " << e.what() << "\n";
            return 1;
        }
    } else if (auto pending = controller.autosave().pending_recovery()) {
        std::cout << vf::t("A previous session did not shut down cleanly.") << "\n"
                  << *pending << "\n";
    }
    // ---- crash handling: the test-only trigger (inert unless its variable is set) ----
    if (auto mode = vf::CrashTestTrigger::mode_from_environment()) {
        QWidget stand_in_window;  // the main window, once it exists
        stand_in_window.show();
        vf::CrashTestTrigger trigger(*mode, &stand_in_window,
                                     [&controller] { controller.autosave().save_now(); });
        trigger.start();
        const int code = app.exec();
        controller.shutdown();
        return code;
    }
    // ---- end crash handling ----
    // The editor window is not part of this build yet; the command-line tool
    // (velnor-fenzo-cli) builds and exports projects.
    std::cout << vf::APP_NAME << " " << vf::APP_VERSION
              << ": the editor window is not available in this build; use velnor-fenzo-cli.\n";
    controller.shutdown();
    return 0;
}
