#pragma once
// Signed in-place updates: a manifest entry names an installer by address, size and
// SHA-256, and the maker's Ed25519 signature covers all of it. Only a file that matches
// a correctly signed entry on the maker's own host is ever started.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/https_client.h"
#include "core/update_settings.h"

namespace vf {

inline constexpr size_t UPDATE_CHUNK = 262144;
inline constexpr double UPDATE_TIMEOUT_S = 60.0;
inline const std::vector<std::string> WINDOWS_ARGS = {"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                      "/NORESTART", "/CLOSEAPPLICATIONS", "/SP-"};
// DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP.
inline constexpr unsigned WINDOWS_CREATION_FLAGS = 520;

class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UpdateCancelled : public UpdateError {
public:
    UpdateCancelled() : UpdateError("cancelled") {}
};

struct UpdatePackage {
    std::string url;
    std::string sha256;
    std::int64_t size = 0;
    std::string signature;
    bool operator==(const UpdatePackage&) const = default;
};

std::optional<UpdatePackage> parse_package(const WebJson& entry,
                                           const std::vector<std::string>& allowed_hosts);
std::string signed_message(const std::string& version, const std::string& key,
                           const UpdatePackage& package, const std::string& tag);
bool is_signed(const std::string& version, const std::string& key, const UpdatePackage& package,
               const UpdateSettings& settings);

// The file name a package is stored under: the last component of the address's path,
// or "update.bin" when that is empty or could lead outside the update folder.
std::string package_file_name(const std::string& url);

using ProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;
using CancelFn = std::function<bool()>;

std::filesystem::path download(const UpdatePackage& package,
                               const std::filesystem::path& destination, const ProgressFn& progress,
                               const CancelFn& cancelled, const HttpOpener& opener,
                               double timeout_s = UPDATE_TIMEOUT_S);

// A build run from its build tree (a CMakeCache.txt beside or above the executable)
// is a development build and never replaces itself.
bool is_packaged_build(const std::filesystem::path& executable);
std::filesystem::path current_executable();

bool self_update_supported(const std::string& platform, bool packaged,
                           const std::filesystem::path& executable);
std::optional<std::filesystem::path> mac_app_bundle(const std::filesystem::path& executable);
std::string mac_install_script(const std::filesystem::path& dmg,
                               const std::filesystem::path& bundle, std::int64_t pid,
                               const std::filesystem::path& log_path);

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

void install(const std::filesystem::path& installer, const InstallTarget& target,
             const ProcessLauncher& launcher = launch_detached);

}  // namespace vf
