#pragma once
// One QApplication for the widget tests, made on first use on the test thread.
#include <QApplication>

namespace vf::test {

inline QApplication* widget_app() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "vf-ui-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing it down at exit, after Qt's own globals, crashes under xcb.
    static auto* app = new QApplication(argc, argv);
    return app;
}

}  // namespace vf::test
