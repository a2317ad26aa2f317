/*
 * Builds the sub-command table that main searches by name and that --help lists in this same
 * order.
 */
#include "cli/commands.h"

namespace vf::cli {

Command build_command();
Command export_command();
Command media_command();
Command render_command();
int run_template_command(const Args& args);

std::vector<Command> all_commands() {
    return {
        build_command(),
        {"template", "check a CapCut draft folder as export template", run_template_command},
        export_command(),
        media_command(),
        render_command(),
    };
}

}  // namespace vf::cli
