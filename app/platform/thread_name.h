#pragma once
// The name the system keeps for the calling thread, for crash reports.
#include <string>

namespace vf::platform {

// Empty when the thread has no name or the system cannot tell.
std::string system_thread_name();

}  // namespace vf::platform
