#include "platform/interrupt_request.h"

#include <atomic>
#include <csignal>

namespace vf::platform {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void on_interrupt(int signal_number) {
    requested.store(true);
    std::signal(signal_number, SIG_DFL);  // the next one ends the process
}

}  // namespace

void catch_interrupt_requests() {
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

bool interrupt_requested() {
    return requested.load();
}

}  // namespace vf::platform
