#pragma once
// The fixed lines of a crash report that describe the machine and the build.
#include <string>

namespace vf {

inline constexpr const char* CRASH_REPORT_TITLE = "Velnor Fenzo crash report";

// "Platform: ..." with the operating system and the processor architecture.
std::string crash_platform_line();
// The Qt and compiler versions the program was built with, and the Qt it runs on.
std::string crash_runtime_line();

}  // namespace vf
