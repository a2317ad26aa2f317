/*
 * Keeps per-signature report times and one dialog's open state behind a single mutex, reading time
 * from an injectable clock.
 */
#include "crash/crash_gate.h"

#include <chrono>

namespace vf {

// An empty clock falls back to the steady clock, so clock_ is always callable.
CrashGate::CrashGate(Clock clock) : clock_(clock ? std::move(clock) : steady_seconds) {}

double CrashGate::steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool CrashGate::should_report(const ErrorSignature& signature) {
    std::lock_guard lock(mutex_);
    const double now = clock_();
    auto it = last_reported_.find(signature);
    // A signature reported at 10 s is refused at 35 s (25 < 30), which keeps 10 stored, and passes
    // again at 40 s.
    if (it != last_reported_.end() && now - it->second < REPORT_INTERVAL_S) return false;
    last_reported_[signature] = now;
    return true;
}

bool CrashGate::begin_dialog() {
    std::lock_guard lock(mutex_);
    const double now = clock_();
    if (dialog_open_) return false;
    if (last_dialog_ && now - *last_dialog_ < DIALOG_INTERVAL_S) return false;
    dialog_open_ = true;
    last_dialog_ = now;
    return true;
}

void CrashGate::end_dialog() {
    std::lock_guard lock(mutex_);
    dialog_open_ = false;
    last_dialog_ = clock_();
}

}  // namespace vf
