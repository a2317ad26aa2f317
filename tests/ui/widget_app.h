#pragma once
// Widget tests need a QApplication (not only a QGuiApplication); created once, offscreen,
// with Qt's test mode so window settings never touch the user's own.
#include <QApplication>
#include <QStandardPaths>

namespace vf::test {

inline void ensure_widget_app() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ui-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QStandardPaths::setTestModeEnabled(true);
    static QApplication app(argc, argv);
}

}  // namespace vf::test
