// velnor-fenzo-cli: the command-line front end. Builds projects, checks templates and
// exports drafts without a window.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "shell/app_info.h"
#include "shell/start_options.h"

namespace {

void print_help() {
    std::cout
        << "Usage: velnor-fenzo-cli [--help] [--version] COMMAND [OPTIONS]\n\n"
        << vf::APP_NAME << " " << vf::APP_VERSION
        << " builds an image-slideshow timeline from a story script, its subtitles,\n"
           "a folder of numbered scene images and the narration, and exports it to CapCut.\n\n"
           "Commands:\n";
    for (const auto& cmd : vf::cli::all_commands())
        std::cout << "  " << cmd.name
                  << std::string(cmd.name.size() < 18 ? 18 - cmd.name.size() : 1, ' ')
                  << cmd.summary << "\n";
    std::cout << "\nRun 'velnor-fenzo-cli COMMAND --help' for the options of a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    vf::cli::Args args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        print_help();
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << vf::APP_NAME << " " << vf::APP_VERSION << "\n";
        return 0;
    }
    // The terminal is for the command's own lines: no runtime-folder warning from Qt and no
    // sound-library complaints on a machine without sound.
    const auto runtime_dir = vf::prepare_quiet_terminal(false);
    for (const auto& cmd : vf::cli::all_commands()) {
        if (cmd.name == args[0]) return cmd.run(vf::cli::Args(args.begin() + 1, args.end()));
    }
    std::cerr << "velnor-fenzo-cli: unknown command '" << args[0] << "' (see --help)\n";
    return 2;
}
