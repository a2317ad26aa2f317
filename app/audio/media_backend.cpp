#include "audio/media_backend.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

namespace vf {

void prefer_gstreamer_backend() {
#if defined(Q_OS_LINUX)
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
#endif
}

void ensure_app() {
    if (QCoreApplication::instance()) return;
    prefer_gstreamer_backend();
#if defined(Q_OS_LINUX)
    const bool has_display =
        qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!has_display && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Qt keeps references to argc and argv for the application's whole life, and needs
    // a program name in argv[0] even when there are no arguments.
    static int argc = 1;
    static char name[] = "velnor-fenzo";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace vf
