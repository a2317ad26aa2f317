#pragma once
// Sub-commands of velnor-fenzo-cli. Each takes the arguments after its own name and
// returns the process exit code.
#include <functional>
#include <string>
#include <vector>

namespace vf::cli {

using Args = std::vector<std::string>;

struct Command {
    std::string name;
    std::string summary;
    std::function<int(const Args&)> run;
};

// The table of sub-commands, in the order --help lists them.
std::vector<Command> all_commands();

}  // namespace vf::cli
