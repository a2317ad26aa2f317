#include "core/fatal_signals.h"

#include "core/crash_report.h"
#include "platform/fatal_signals.h"

namespace vf {

void install_fatal_signal_reports(const std::filesystem::path& log_dir) {
    platform::install_fatal_signal_reports(
        log_dir, CRASH_REPORT_TITLE, crash_platform_line() + "\n" + crash_runtime_line() + "\n");
}

void restore_default_signal_action(int signal_number) {
    platform::restore_default_signal_action(signal_number);
}

}  // namespace vf
