#include "platform/process_alive.h"

#include <cerrno>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace vf::platform {

#ifdef _WIN32

ProcessState process_state(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max()) return ProcessState::not_alive;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) {
        switch (GetLastError()) {
            case ERROR_INVALID_PARAMETER:
                return ProcessState::not_alive;  // no process has this id
            case ERROR_ACCESS_DENIED:
                return ProcessState::alive;  // it exists; we may not look at it
            default:
                return ProcessState::unknown;
        }
    }
    DWORD code = 0;
    const bool read = GetExitCodeProcess(h, &code) != 0;
    CloseHandle(h);
    // A process that has ended stays openable while someone holds a handle to it; its
    // exit code then tells. Exit code 259 is STILL_ACTIVE.
    if (!read) return ProcessState::unknown;
    return code == STILL_ACTIVE ? ProcessState::alive : ProcessState::not_alive;
}

std::int64_t current_process_id() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

#else

ProcessState process_state(std::int64_t pid) {
    // Zero and negative ids would signal process groups, never one process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return ProcessState::not_alive;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return ProcessState::alive;
    switch (errno) {
        case ESRCH:
            return ProcessState::not_alive;
        case EPERM:
            return ProcessState::alive;  // it exists under another user
        default:
            return ProcessState::unknown;
    }
}

std::int64_t current_process_id() {
    return static_cast<std::int64_t>(::getpid());
}

#endif

}  // namespace vf::platform
