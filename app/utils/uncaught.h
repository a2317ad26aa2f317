#pragma once
// The outermost frame of every thread hands errors that nothing else caught to one
// process-wide hook, so that a worker's failure is reported like one on the GUI thread.
// The crash handler sets the hook at start-up; without it such errors are only logged.
#include <QThread>
#include <functional>

namespace vf {

// Called inside a catch block; `where` names the frame that caught it ("worker thread").
using UncaughtHook = void (*)(const char* where);

void set_uncaught_hook(UncaughtHook hook);
UncaughtHook uncaught_hook();

// Hands the exception now being handled to the hook (or the log). Call inside a catch
// block only. Never throws.
void report_uncaught(const char* where) noexcept;

// Runs body; whatever escapes it goes to report_uncaught and the thread carries on.
void run_guarded(const char* where, const std::function<void()>& body) noexcept;

// A worker thread whose body cannot take the program down: subclasses put their work in
// guarded_run() instead of run().
class GuardedThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

protected:
    void run() final;
    virtual void guarded_run() = 0;
};

}  // namespace vf
