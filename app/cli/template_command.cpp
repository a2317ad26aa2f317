// "template check DIR": validates a CapCut draft folder as export template and prints
// what the template library would show for it.
#include <ctime>
#include <iostream>
#include <string>

#include "capcut/template_validator.h"
#include "cli/commands.h"

namespace vf::cli {
namespace {

// Printed to stdout for --help and to stderr when the arguments are anything but exactly "check
// DIR".
constexpr const char* USAGE =
    "Usage: velnor-fenzo-cli template check DIR\n\n"
    "Validates the CapCut draft folder DIR as export template: prints its name, CapCut\n"
    "version, canvas, frame rate, size and status, then every finding as\n"
    "\"[LEVEL] CODE: message\". Exits with 0 when the template is usable, 1 when not.\n";

// Turns seconds since the epoch into local "YYYY-MM-DD HH:MM:SS"; zero or less gives "-", and the
// fraction is dropped by the cast. localtime_s takes its arguments in the reverse order of
// localtime_r.
std::string local_time(double seconds) {
    if (seconds <= 0.0) return "-";
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// Empty version and ratio print as "-"; the report summary follows a blank line, then one line per
// finding.
void print_info(const TemplateInfo& info) {
    std::cout << "Template:       " << info.name << "\n"
              << "Path:           " << info.path << "\n"
              << "Status:         " << info.status << "\n"
              << "CapCut version: " << (info.capcut_version.empty() ? "-" : info.capcut_version)
              << "\n"
              << "Resolution:     " << info.resolution() << "\n"
              << "Ratio:          " << (info.ratio.empty() ? "-" : info.ratio) << "\n"
              << "Frame rate:     " << info.fps << "\n"
              << "Size:           " << info.size_bytes << " bytes\n"
              << "Last modified:  " << local_time(info.last_modified) << "\n\n"
              << info.report.summary() << "\n";
    for (const auto& issue : info.report.issues) std::cout << issue.text() << "\n";
}

}  // namespace

int run_template_command(const Args& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    // Exit code 2 marks bad usage, so "check a b" or "list DIR" both end here.
    if (args.size() != 2 || args[0] != "check") {
        std::cerr << USAGE;
        return 2;
    }
    const TemplateInfo info = TemplateValidator().validate(args[1]);
    print_info(info);
    // Only TEMPLATE_OK exits with 0; any other status exits with 1 after the details are printed.
    return info.status == TEMPLATE_OK ? 0 : 1;
}

}  // namespace vf::cli
