#pragma once
// Whether a process id names a running process: the session locks of other running
// instances must never be taken over, while a crashed session's lock must be judged dead.
#include <cstdint>

namespace vf::platform {

enum class ProcessState {
    alive,      // running, or running under another user (we may not signal it)
    not_alive,  // no such process, or an id no process can have (0, negative, too large)
    unknown,    // the system refused to say for another reason
};

ProcessState process_state(std::int64_t pid);

// Whether a lock held by `pid` must be left alone: alive or unknown.
inline bool may_be_alive(std::int64_t pid) {
    return process_state(pid) != ProcessState::not_alive;
}

std::int64_t current_process_id();

}  // namespace vf::platform
