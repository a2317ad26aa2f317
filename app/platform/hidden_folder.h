#pragma once
// Hiding a work folder from file managers. Elsewhere a leading dot in the name hides it
// (callers give such names on every system); Windows also needs the hidden attribute.
#include <filesystem>

namespace vf::platform {

// Sets or clears the hidden attribute on Windows; does nothing elsewhere. False when the
// attribute could not be changed.
bool set_hidden(const std::filesystem::path& path, bool hidden);

// Whether a file manager hides the entry: the hidden attribute on Windows, a leading dot
// in the name elsewhere.
bool is_hidden(const std::filesystem::path& path);

}  // namespace vf::platform
