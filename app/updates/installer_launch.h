#pragma once
// Starting a downloaded installer: the Windows setup program silently and detached, or on
// macOS the install script. The program quits afterwards and the installer takes over.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "updates/update_error.h"

namespace vf {

inline const std::vector<std::string> WINDOWS_ARGS = {"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                      "/NORESTART", "/CLOSEAPPLICATIONS", "/SP-"};
// DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP.
inline constexpr unsigned WINDOWS_CREATION_FLAGS = 520;

struct LaunchRequest {
    std::string program;
    std::vector<std::string> arguments;
    // Windows process-creation flags; 0 elsewhere.
    unsigned creation_flags = 0;
};
// Starts a detached process (own session, no inherited handles); throws on failure.
using ProcessLauncher = std::function<void(const LaunchRequest&)>;
void launch_detached(const LaunchRequest& request);

struct InstallTarget {
    std::string platform;
    std::filesystem::path executable;
    std::int64_t pid = 0;
    // Where "update.log" goes; the installer's folder when empty.
    std::filesystem::path log_dir;
    // The target of the running program.
    static InstallTarget current(const std::filesystem::path& log_dir);
};

// Throws UpdateError when the platform is not supported or the installer cannot start.
void install(const std::filesystem::path& installer, const InstallTarget& target,
             const ProcessLauncher& launcher = launch_detached);

}  // namespace vf
