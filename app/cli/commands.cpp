#include "cli/commands.h"

namespace vf::cli {

std::vector<Command> all_commands() {
    return {};
}

}  // namespace vf::cli
