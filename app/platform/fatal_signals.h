#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; on Windows also unhandled
// structured exceptions): a short crash report written with async-signal-safe calls only,
// then the default action, so the system still sees the crash.
#include <filesystem>
#include <string>

namespace vf::platform {

// Prepares everything the handler needs (the log folder path, the report's title and fixed
// lines, the local time offset, an alternate stack for stack overflows) and installs it.
// `fixed_lines` end with a line break each. Reports are named
// "crash_YYYYMMDD_HHMMSS.log" in `log_dir`.
void install_fatal_signal_reports(const std::filesystem::path& log_dir, const std::string& title,
                                  const std::string& fixed_lines);

// Puts the default action back for one signal (used before an orderly abort that has
// already written its own, fuller report).
void restore_default_signal_action(int signal_number);

}  // namespace vf::platform
