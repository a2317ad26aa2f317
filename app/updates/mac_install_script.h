#pragma once
// The macOS side of an update: a bash script, run detached, waits for the program to quit,
// swaps the application bundle for the one in the disk image and reopens it; on failure
// the old bundle is kept and reopened.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vf {

// The ".app" folder holding the executable, absent when it is not inside a bundle.
std::optional<std::filesystem::path> mac_app_bundle(const std::filesystem::path& executable);

std::string mac_install_script(const std::filesystem::path& dmg,
                               const std::filesystem::path& bundle, std::int64_t pid,
                               const std::filesystem::path& log_path);

// Writes the script as "install-update.sh" beside the disk image, executable by the user
// only, and answers its path. Throws when it cannot be written.
std::filesystem::path write_mac_install_script(const std::filesystem::path& dmg,
                                               const std::filesystem::path& bundle,
                                               std::int64_t pid,
                                               const std::filesystem::path& log_path);

}  // namespace vf
