#pragma once
// A quick reader for project files exactly as this program writes them: every key in its
// written order and of its written type. Reading such a file this way takes a fraction of
// building a JSON document first. Anything else (an older layout, a file edited by hand,
// values the general reader must repair, bad text) is declined, and the general reader
// then reads the file with all its tolerance and its precise error messages.
#include <optional>
#include <string_view>

#include "models/project.h"

namespace vf {

// The project the text holds, equal to what the general reader gives; nothing when the
// text is not in the written form.
std::optional<Project> read_written_project(std::string_view text);

}  // namespace vf
