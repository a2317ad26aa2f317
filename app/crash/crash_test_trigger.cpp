/*
 * Raises one kind of failure on purpose, chosen by an environment variable, to exercise crash
 * handling end to end. Slot, worker and paint modes raise twice, STEP_MS apart, then print a line
 * and exit with 0 if the event loop still runs. Terminate and segv modes end the process, segv
 * only after an autosave. Paint errors come from an event filter that throws once for each pending
 * raise.
 */
#include "crash/crash_test_trigger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "utils/uncaught.h"

namespace vf {

namespace {

// Time for the handler's queued emergency save to run between the steps.
constexpr int STEP_MS = 700;

class ThrowingWorker : public GuardedThread {
protected:
    void guarded_run() override {
        throw std::runtime_error("crash test: error in a worker thread");
    }
};

[[noreturn]] void fault_through_null_pointer() {
    // Both volatiles force the null store to actually happen, so a real memory fault occurs.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    std::abort();  // not reached: the write above faults
}

[[gnu::noinline]] void throw_for_terminate() {
    throw std::runtime_error("crash test: error escaping a noexcept function");
}

void throw_past_noexcept() noexcept {
    // An exception cannot leave a noexcept function: the runtime calls std::terminate.
    throw_for_terminate();
}

}  // namespace

std::optional<CrashTestTrigger::Mode> CrashTestTrigger::mode_from_environment() {
    // Only these exact lowercase values match; any other value, or none, yields no mode.
    const QByteArray value = qgetenv(CRASH_TEST_VARIABLE);
    if (value == "slot") return Mode::Slot;
    if (value == "worker") return Mode::Worker;
    if (value == "paint") return Mode::Paint;
    if (value == "terminate") return Mode::Terminate;
    if (value == "segv") return Mode::Segv;
    return std::nullopt;
}

CrashTestTrigger::CrashTestTrigger(Mode mode, QObject* window, std::function<void()> autosave,
                                   QObject* parent)
    : QObject(parent), mode_(mode), window_(window), autosave_(std::move(autosave)) {
    if (window_) window_->installEventFilter(this);
}

void CrashTestTrigger::start() {
    if (mode_ == Mode::Terminate) {
        // The throw stops at the noexcept boundary, so it reaches std::terminate rather than the
        // guarded event dispatch.
        QTimer::singleShot(0, this, [] { throw_past_noexcept(); });
        return;
    }
    if (mode_ == Mode::Segv) {
        QTimer::singleShot(0, this, [this] {
            // The save comes first because a fatal signal's report saves nothing; the printed line
            // marks on stdout that the save preceded the fault.
            if (autosave_) autosave_();
            std::cout << "crash-test: autosaved, faulting" << std::endl;
            fault_through_null_pointer();
        });
        return;
    }
    // Each step waits for the previous one (and a worker for its thread to end), so a
    // slow start cannot bunch the steps together.
    QTimer::singleShot(0, this, [this] {
        raise_once([this] {
            QTimer::singleShot(STEP_MS, this, [this] {
                raise_once([this] { QTimer::singleShot(STEP_MS, this, [this] { finish(); }); });
            });
        });
    });
}

void CrashTestTrigger::raise_once(const std::function<void()>& then) {
    switch (mode_) {
        case Mode::Slot:
            // Queued by name, so the throw leaves through event dispatch, where the guarded notify
            // catches it.
            QMetaObject::invokeMethod(this, "throw_from_slot", Qt::QueuedConnection);
            break;
        case Mode::Worker: {
            auto* worker = new ThrowingWorker;
            worker->setObjectName(QStringLiteral("CrashTestWorker"));
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            // For workers, then runs only once the thread has finished, which is why this case
            // returns instead of reaching the call below.
            connect(worker, &QThread::finished, this, then);
            worker->start();
            return;
        }
        case Mode::Paint:
            // Each raise adds one pending error, so the filter throws once per raise and later
            // paint events pass.
            ++pending_paint_errors_;
            // Queueing the repaint makes the paint event, and the filter's throw, happen inside
            // event dispatch.
            if (window_) QMetaObject::invokeMethod(window_, "repaint", Qt::QueuedConnection);
            break;
        case Mode::Terminate:
        case Mode::Segv:
            break;
    }
    then();
}

void CrashTestTrigger::throw_from_slot() {
    throw std::runtime_error("crash test: error in a slot");
}

bool CrashTestTrigger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && pending_paint_errors_ > 0) {
        --pending_paint_errors_;
        throw std::runtime_error("crash test: error in a paint event");
    }
    return QObject::eventFilter(watched, event);
}

void CrashTestTrigger::finish() {
    std::cout << "crash-test: still responding" << std::endl;
    // Exit code 0 reports that the loop survived both raised errors.
    QCoreApplication::exit(0);
}

}  // namespace vf
