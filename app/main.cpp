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
#include <optional>

#include "audio/media_backend.h"
#include "core/app_context.h"
#include "core/app_info.h"
#include "i18n/i18n.h"
#include "ui/main_window.h"
#include "ui/style.h"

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
    vf::prefer_gstreamer_backend();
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(vf::APP_NAME);
    QApplication::setOrganizationName(vf::ORG_NAME);
    if (vf::current_language() == "tr") install_qt_translation(app);
    vf::apply_dark_theme(app);

    vf::MainWindow window(*context);
    window.show();

    const auto argument = project_argument(argc, argv);
    const QFileInfo project_file(QString::fromStdString(argument.value_or("")));
    if (argument && project_file.isFile()) {
        window.open_path(project_file.absoluteFilePath());
    } else {
        window.check_recovery();
    }
    return QApplication::exec();
}
