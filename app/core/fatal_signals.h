#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): a short crash report written
// with async-signal-safe calls only, then the signal's default action, so the system
// still sees the crash. Work is not saved here (nothing that allocates or locks may run
// inside a signal handler); the last autosave and its session lock remain for the next
// start's recovery offer.
#include <filesystem>
#include <string>

namespace vf {

// Prepares everything the handler needs (the log folder path, the fixed report lines, the
// local time offset, an alternate stack for stack overflows) and installs it.
void install_fatal_signal_reports(const std::filesystem::path& log_dir);

// Puts the default action back for one signal (used before an orderly abort that has
// already written its own, fuller report).
void restore_default_signal_action(int signal_number);

}  // namespace vf
