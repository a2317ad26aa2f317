/*
 * Turns an uncaught error from any thread into a report file and a log line, and then into an
 * emergency save and a dialog on the GUI thread. describe_current_exception and describe_terminate
 * each build an UncaughtError with its type, message, symbolized trace, signature and thread name.
 * CrashHandler::handle throttles it through the gate, writes the report and logs it, then emits
 * the queued crashed signal, whose slot on_crashed runs on the application's thread.
 * install_crash_handler publishes one handler through the atomic active_handler, which the
 * uncaught hook and the terminate handler read.
 */
#include "crash/crash_handler.h"

#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>

#include "crash/crash_report.h"
#include "crash/error_trace.h"
#include "i18n/i18n.h"
#include "platform/fatal_signals.h"
#include "platform/thread_name.h"
#include "utils/log.h"

namespace vf {

namespace {

// How long a worker that hit std::terminate waits for the GUI thread's emergency save.
constexpr int TERMINATE_SAVE_WAIT_MS = 5000;

// Read by the hook and the terminate handler on any thread; the atomic keeps those reads from
// racing the install and the destructor's reset.
std::atomic<CrashHandler*> active_handler{nullptr};

Logger log() {
    return get_logger("velnor-fenzo.core");
}

ErrorSignature signature_of(const std::string& type_name, const std::vector<StackFrame>& frames) {
    ErrorSignature signature{type_name, "", 0};
    for (const StackFrame& frame : frames) {
        if (frame.file.empty()) continue;
        signature.file = frame.file;
        signature.line = frame.line;
        break;
    }
    return signature;
}

std::string full_trace(const std::vector<StackFrame>& frames, const std::string& type_name,
                       const std::string& message, bool at_throw) {
    // Tells the reader whether the stack was recorded at the throw or captured afterwards in the
    // handler.
    std::string text = at_throw ? "Stack at the throw (innermost frame first):\n"
                                : "Stack where the error was caught (innermost frame first):\n";
    text += format_frames(frames);
    text += type_name + ": " + message;
    return text;
}

struct LocalNow {
    std::tm tm{};
    long microseconds = 0;
};

LocalNow local_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    LocalNow local;
    // localtime_r fills the caller's tm rather than shared static storage, so reports written at
    // once from several threads keep their own times.
    localtime_r(&seconds, &local.tm);
    // The fraction of the current second; an epoch time of 5.250000 s gives 250000.
    local.microseconds =
        static_cast<long>(duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000);
    return local;
}

std::string format_local(const LocalNow& now, const char* pattern) {
    char text[64];
    // The patterns used here give at most 19 characters (15 and 19), well inside the 64-byte
    // buffer.
    std::strftime(text, sizeof(text), pattern, &now.tm);
    return text;
}

// The context string is not used; the handler describes the exception currently being handled
// instead.
void forward_to_active_handler(const char*) {
    if (CrashHandler* handler = active_handler.load()) handler->handle_current_exception();
}

UncaughtError describe_terminate() {
    // When terminate follows an exception, rethrowing it inside a try gives
    // describe_current_exception the catch block it must run in.
    if (std::current_exception()) {
        try {
            std::rethrow_exception(std::current_exception());
        } catch (...) {
            return describe_current_exception();
        }
    }
    UncaughtError error;
    error.type_name = "std::terminate";
    error.message = "terminate called without an active exception";
    const auto frames = symbolize(capture_stack(2));
    error.signature = signature_of(error.type_name, frames);
    error.trace = full_trace(frames, error.type_name, error.message, false);
    error.thread_name = current_thread_name();
    return error;
}

// The program cannot go on after std::terminate; the open project is saved on the GUI
// thread (waiting a bounded time when the terminating thread is another one) and the
// process then aborts with its own, fuller report already written.
void save_before_terminating(CrashHandler& handler, const std::function<void()>& save) {
    if (!save) return;
    // On the GUI thread the save runs at once, since a queued call would wait for the very thread
    // that is terminating.
    if (QThread::currentThread() == handler.thread()) {
        try {
            save();
        } catch (...) {
        }
        return;
    }
    // Shared ownership keeps the semaphore alive if the wait below times out and this function
    // returns before the queued lambda runs.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        &handler,
        [save, done] {
            try {
                save();
            } catch (...) {
            }
            done->release();
        },
        Qt::QueuedConnection);
    // After at most 5000 ms the caller goes on to abort, whether or not the save finished.
    done->tryAcquire(1, TERMINATE_SAVE_WAIT_MS);
}

// A copy of the emergency save, because on_terminate is a free function and cannot reach the
// handler's private member.
std::function<void()> terminate_save;

[[noreturn]] void on_terminate() noexcept {
    static std::atomic<bool> entered{false};
    // Only the first entry reports and saves; a second std::terminate, even one raised inside this
    // work, goes straight to abort.
    if (!entered.exchange(true)) {
        if (CrashHandler* handler = active_handler.load()) {
            try {
                const UncaughtError error = describe_terminate();
                log()->critical("std::terminate on thread {}", error.thread_name);
                handler->handle(error);
                // The report is written before the save, so a save that hangs or fails still
                // leaves the report behind.
                save_before_terminating(*handler, terminate_save);
            } catch (...) {
            }
        }
    }
    // Makes std::abort end the process with the default action rather than through any handler
    // installed for SIGABRT.
    platform::restore_default_signal_action(SIGABRT);
    std::abort();
}

}  // namespace

std::string current_thread_name() {
    QThread* thread = QThread::currentThread();
    // The order of preference is the QThread's name, then "MainThread", then the system name, and
    // last "unnamed thread".
    if (thread && !thread->objectName().isEmpty()) return thread->objectName().toStdString();
    if (auto* app = QCoreApplication::instance(); app && thread == app->thread())
        return "MainThread";
    const std::string name = platform::system_thread_name();
    return name.empty() ? "unnamed thread" : name;
}

UncaughtError describe_current_exception() {
    UncaughtError error;
    const ExceptionText text = current_exception_text();
    error.type_name = text.type_name;
    error.message = text.message;
    RawTrace raw = current_exception_trace();
    // An empty throw-site trace means the exception carried none; the stack is then captured here,
    // and at_throw makes the report say so.
    const bool at_throw = !raw.empty();
    if (!at_throw) raw = capture_stack(1);
    const auto frames = symbolize(raw);
    error.signature = signature_of(error.type_name, frames);
    error.trace = full_trace(frames, error.type_name, error.message, at_throw);
    error.thread_name = current_thread_name();
    return error;
}

CrashHandler::CrashHandler(std::filesystem::path log_dir, EmergencySave emergency_save,
                           CrashGate::Clock clock)
    : log_dir_(std::move(log_dir)),
      emergency_save_(std::move(emergency_save)),
      gate_(std::move(clock)),
      owner_thread_(QThread::currentThreadId()) {
    if (auto* app = QCoreApplication::instance()) {
        has_dispatcher_ = true;
        // Moving the object puts its queued slot on the application's thread, whichever thread
        // constructs the handler.
        moveToThread(app->thread());
        // A queued connection makes on_crashed run later in the GUI event loop, even when crashed
        // is emitted from a worker.
        connect(this, &CrashHandler::crashed, this, &CrashHandler::on_crashed,
                Qt::QueuedConnection);
    }
}

CrashHandler::~CrashHandler() {
    CrashHandler* self = this;
    // The global and the hook are cleared only while this object is still the active one, so
    // destroying a replaced handler leaves the newer handler's hook in place.
    if (active_handler.compare_exchange_strong(self, nullptr)) set_uncaught_hook(nullptr);
}

std::filesystem::path CrashHandler::new_report_path() const {
    return log_dir_ / ("crash_" + format_local(local_now(), "%Y%m%d_%H%M%S") + ".log");
}

void CrashHandler::write_report(const std::filesystem::path& path,
                                const UncaughtError& error) const {
    const LocalNow now = local_now();
    char micro[8];
    // The value is padded to six digits, so 4200 becomes "004200" and the time reads
    // HH:MM:SS.004200; that is 7 bytes with the terminator.
    std::snprintf(micro, sizeof(micro), "%06ld", now.microseconds);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << CRASH_REPORT_TITLE << "\n"
        << "Time: " << format_local(now, "%Y-%m-%dT%H:%M:%S") << "." << micro << "\n"
        << "Thread: " << error.thread_name << "\n"
        << crash_platform_line() << "\n"
        << crash_runtime_line() << "\n"
        << "\n"
        << error.trace << "\n";
    // A report that cannot be written is not a second error: the log line still follows.
}

void CrashHandler::handle(const UncaughtError& error) noexcept {
    try {
        // A refused repeat gets a one-line log with no trace and no report file.
        if (!gate_.should_report(error.signature)) {
            log()->error("Repeated uncaught exception: {}: {}", error.type_name, error.message);
            return;
        }
        const std::filesystem::path report = new_report_path();
        try {
            write_report(report, error);
        } catch (...) {
        }
        log()->critical("Uncaught exception on thread {} (report: {})\n{}", error.thread_name,
                        report.string(), error.trace);
        // Without a dispatcher, only the constructing thread runs the save directly; errors raised
        // on other threads skip it.
        if (has_dispatcher_) {
            emit crashed(QString::fromStdString(report.string()),
                         QString::fromStdString(error.message));
        } else if (QThread::currentThreadId() == owner_thread_ && emergency_save_) {
            emergency_save_();
        }
    } catch (...) {
        // The handler of last resort must not raise in turn.
    }
}

void CrashHandler::handle_current_exception() noexcept {
    try {
        handle(describe_current_exception());
    } catch (...) {
    }
}

void CrashHandler::on_crashed(const QString& report_path, const QString& message) {
    if (emergency_save_) {
        try {
            emergency_save_();
        } catch (...) {
            // A failing save is logged with its own trace and does not stop the dialog step.
            log()->error("Emergency save failed\n{}", describe_current_exception().trace);
        }
    }
    // The save above runs for every delivered crash; only the dialog is rate-limited.
    if (!gate_.begin_dialog()) return;
    try {
        // Until set_dialog is called, dialog_ is empty, and the gate still opens and closes
        // without anything being shown.
        if (dialog_) {
            const QString text = t(QStringLiteral("An unexpected error occurred. Your work was "
                                                  "auto-saved where possible.")) +
                                 "\n\n" + t(QStringLiteral("Crash report:")) + "\n" + report_path +
                                 "\n\n" + message;
            dialog_(t(QStringLiteral("Velnor Fenzo — Unexpected Error")), text);
        }
    } catch (...) {
    }
    // Reached even when the dialog threw; it clears dialog_open_ and restarts the 30 s interval
    // from the close.
    gate_.end_dialog();
}

CrashHandler& install_crash_handler(const std::filesystem::path& log_dir,
                                    CrashHandler::EmergencySave emergency_save) {
    auto* handler = new CrashHandler(log_dir, emergency_save);
    // Parenting to the application ties the handler's lifetime to it.
    if (auto* app = QCoreApplication::instance()) handler->setParent(app);
    // The handler received its own copy, so moving the parameter here leaves both holding the same
    // save.
    terminate_save = std::move(emergency_save);
    active_handler.store(handler);
    // active_handler is stored before the hooks go in, so a hook that fires at once already finds
    // the handler.
    set_uncaught_hook(&forward_to_active_handler);
    std::set_terminate(&on_terminate);
    // A fatal signal's report is written with async-signal-safe calls only, so its fixed
    // lines are prepared now. Work is not saved then (nothing that allocates or locks may
    // run in a signal handler); the last autosave and its session lock remain for the next
    // start's recovery offer.
    platform::install_fatal_signal_reports(
        log_dir, CRASH_REPORT_TITLE, crash_platform_line() + "\n" + crash_runtime_line() + "\n");
    return *handler;
}

}  // namespace vf
