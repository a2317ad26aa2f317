/*
 * Routes exceptions that escaped a thread's outermost frame to one process-wide hook held in an
 * atomic pointer, and logs them when no hook is set. run_guarded and GuardedThread::run wrap
 * bodies so that they report instead of terminating.
 */
#include "utils/uncaught.h"

#include <atomic>
#include <exception>
#include <typeinfo>

#include "utils/log.h"

namespace vf {

namespace {

std::atomic<UncaughtHook> installed_hook{nullptr};

void log_only(const char* where) noexcept {
    try {
        // Rethrowing recovers the exception's type for the catches below; this needs an exception
        // in flight, which report_uncaught's callers provide.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.core")->error("Uncaught exception in {}: {}", where, e.what());
    } catch (...) {
        get_logger("velnor-fenzo.core")->error("Uncaught exception in {}: unknown error", where);
    }
}

}  // namespace

void set_uncaught_hook(UncaughtHook hook) {
    installed_hook.store(hook);
}

UncaughtHook uncaught_hook() {
    return installed_hook.load();
}

void report_uncaught(const char* where) noexcept {
    try {
        if (UncaughtHook hook = installed_hook.load())
            hook(where);
        else
            log_only(where);
    } catch (...) {
        // Reporting must never become the next uncaught error.
    }
}

void run_guarded(const char* where, const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (...) {
        report_uncaught(where);
    }
}

void GuardedThread::run() {
    run_guarded("worker thread", [this] { guarded_run(); });
}

}  // namespace vf
