#pragma once
// A test-only way to make the real program fail the ways users' programs fail, so that the
// crash handling is tested end to end. Inert unless the environment variable
// VELNOR_FENZO_CRASH_TEST holds one of:
//   "slot"   - a slot called through the event loop throws;
//   "worker" - a worker thread's body throws;
//   "paint"  - the window's paint event throws;
//   "terminate" - an exception escapes a noexcept function, so std::terminate runs: the
//              report and the emergency save happen, then the program aborts;
//   "segv"   - after an autosave (standing in for the last periodic one), a write through
//              a null pointer raises a real SIGSEGV.
// The first three raise the same error twice (the second is inside the report throttle's
// 30 s), then print "crash-test: still responding" and quit the event loop with code 0,
// which shows the program kept running.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

namespace vf {

inline constexpr const char* CRASH_TEST_VARIABLE = "VELNOR_FENZO_CRASH_TEST";

class CrashTestTrigger : public QObject {
    Q_OBJECT
public:
    enum class Mode { Slot, Worker, Paint, Terminate, Segv };

    // The mode named by the environment variable, absent when unset or unknown.
    static std::optional<Mode> mode_from_environment();

    // `window` receives the paint events; `autosave` is the emergency save.
    CrashTestTrigger(Mode mode, QObject* window, std::function<void()> autosave,
                     QObject* parent = nullptr);

    // Starts the sequence from the event loop.
    void start();

public slots:
    void throw_from_slot();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Raises the mode's error once; `then` runs when it has been raised (for a worker,
    // when its thread has ended).
    void raise_once(const std::function<void()>& then);
    void finish();

    Mode mode_;
    QPointer<QObject> window_;
    std::function<void()> autosave_;
    int pending_paint_errors_ = 0;
};

}  // namespace vf
