#pragma once
// Errors that nothing else caught, on any thread: a crash report in the log folder, a log
// line, an emergency autosave and a dialog on the GUI thread, both rate-limited; the
// program keeps running.
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "crash/crash_gate.h"
#include "utils/uncaught.h"

namespace vf {

// One uncaught error, as the thread that raised it saw it.
struct UncaughtError {
    std::string type_name;
    std::string message;
    std::string trace;  // the formatted stack, innermost frame first
    ErrorSignature signature;
    std::string thread_name;
};

class CrashHandler : public QObject {
    Q_OBJECT
public:
    using EmergencySave = std::function<void()>;
    // Shows the crash dialog (a critical message box) on the GUI thread; provided by the
    // window so that this library needs no widgets.
    using ShowDialog = std::function<void(const QString& title, const QString& text)>;

    // Lives on the thread of the application object (when there is one) and reaches it
    // through the queued signal `crashed`; without an application there is no dispatch and
    // the emergency save runs directly when the error is on the thread that built this.
    CrashHandler(std::filesystem::path log_dir, EmergencySave emergency_save = {},
                 CrashGate::Clock clock = {});
    ~CrashHandler() override;

    void set_dialog(ShowDialog dialog) { dialog_ = std::move(dialog); }
    CrashGate& gate() { return gate_; }
    const std::filesystem::path& log_dir() const { return log_dir_; }

    // Steps run on the raising thread: throttle, report, log, hand over. Never throws.
    void handle(const UncaughtError& error) noexcept;
    // handle() for the exception now being handled; call inside a catch block.
    void handle_current_exception() noexcept;

    // "crash_YYYYMMDD_HHMMSS.log" in the log folder, for the local time now.
    std::filesystem::path new_report_path() const;

signals:
    void crashed(const QString& report_path, const QString& message);

private slots:
    // The GUI-thread part: emergency save, then the dialog if the gate allows one.
    void on_crashed(const QString& report_path, const QString& message);

private:
    void write_report(const std::filesystem::path& path, const UncaughtError& error) const;

    std::filesystem::path log_dir_;
    EmergencySave emergency_save_;
    ShowDialog dialog_;
    CrashGate gate_;
    bool has_dispatcher_ = false;
    Qt::HANDLE owner_thread_;
};

// The uncaught error now being handled on this thread (call inside a catch block).
UncaughtError describe_current_exception();
// The name of the calling thread: the QThread's object name, "MainThread" for the
// application's thread, else the system's thread name.
std::string current_thread_name();

// Installs the process's crash handling: a CrashHandler owned by the application, the
// hook that worker threads' outermost frames report to, std::terminate's handler and the
// fatal-signal reports. Call once on the GUI thread after the application object exists.
CrashHandler& install_crash_handler(const std::filesystem::path& log_dir,
                                    CrashHandler::EmergencySave emergency_save = {});

// An application whose event dispatch (every event handler and every slot reached through
// an event, on any thread with an event loop) hands escaping exceptions to the installed
// handler and carries on. Base is QApplication for the desktop program.
template <class Base>
class CrashGuardedApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            report_uncaught("event dispatch");
            return false;
        }
    }
};

}  // namespace vf
