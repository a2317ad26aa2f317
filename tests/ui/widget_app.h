#pragma once
// Widget tests need a QApplication (not only a QGuiApplication); one is made on first
// use on the test thread, offscreen unless a platform was chosen, with Qt's test mode so
// window settings never touch the user's own.
#include <QApplication>
#include <QStandardPaths>

namespace vf::test {

inline QApplication* widget_app() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "vf-ui-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QStandardPaths::setTestModeEnabled(true);
    // Never destroyed: tearing it down at exit, after Qt's own globals, crashes under xcb.
    static auto* app = new QApplication(argc, argv);
    return app;
}

inline void ensure_widget_app() {
    widget_app();
}

}  // namespace vf::test
