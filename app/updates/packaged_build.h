#pragma once
// Whether the running program may replace itself: only an installed build, on Windows or
// from a macOS bundle the user can write to.
#include <filesystem>
#include <string>

namespace vf {

// A build run from its build tree (a CMakeCache.txt beside or above the executable)
// is a development build and never replaces itself.
bool is_packaged_build(const std::filesystem::path& executable);
std::filesystem::path current_executable();

bool self_update_supported(const std::string& platform, bool packaged,
                           const std::filesystem::path& executable);

}  // namespace vf
