#pragma once
// New entries of a CapCut draft are copies of entries it already holds, so new JSON
// structure is always copied, never invented; only their ids are fresh.
#include <string>

#include "models/project.h"

namespace vf {

// A fresh random UUID written like `prototype_id`: dashed or not, upper or lower case.
std::string new_id_like(const std::string& prototype_id);

// Deep copy of `entry` with a fresh top-level id (only when it is text) and each
// member of `overrides` set in place, new members appended.
Json clone_entry(const Json& entry, const Json& overrides = Json::object());

}  // namespace vf
