#pragma once
// The project file's text written straight from the project, without building a JSON
// document first: on long projects the document's thousands of small allocations cost
// more than the writing. The text is the very one the document would dump with an indent
// of two: the same keys in the same order, the same number forms, the same escapes.
#include <string>

#include "models/project.h"
#include "platform/atomic_replace.h"

namespace vf {

// The whole file, without its final line break, handed to `sink` in pieces of a few
// hundred kilobytes, so a long project's text never stands whole in memory.
void write_project_file(const Project& project, const platform::ByteSink& sink);

// The same text in one string.
std::string project_file_text(const Project& project);

}  // namespace vf
