#pragma once
// What the desktop program was asked for on its command line, and the terminal set-up both
// programs share. Reading the arguments needs no display and no Qt application, so
// "--help" and "--version" answer on a machine without a desktop session.
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vf {

struct StartOptions {
    bool help = false;
    bool version = false;
    bool self_test = false;
    // Let the sound system's and Qt's own diagnostics through to the terminal.
    bool verbose = false;
    // The first argument ending in ".json" (compared lower-cased), if any.
    std::optional<std::string> project;
    // Arguments starting with "-" that mean nothing to the program.
    std::vector<std::string> unknown;
};

StartOptions parse_start_options(int argc, const char* const* argv);

// The usage text of the desktop program.
std::string window_program_help();
// "Velnor Fenzo 1.2.0".
std::string version_line();

// Keeps the terminal for the program's own lines: gives Qt a private runtime folder when
// the session has none (Qt warns about that on every start otherwise) and, unless
// `verbose`, drops the sound library's messages. The returned folder is removed when the
// pointer goes; keep it for the program's life.
std::unique_ptr<QTemporaryDir> prepare_quiet_terminal(bool verbose);

}  // namespace vf
