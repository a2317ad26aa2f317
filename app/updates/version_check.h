#pragma once
// Learns from the maker's manifest whether a newer release exists. A network problem or
// a bad manifest is never an error: the check then simply finds nothing.
#include <optional>
#include <string>
#include <vector>

#include "shell/app_info.h"
#include "updates/https_client.h"
#include "updates/update_package.h"
#include "updates/update_settings.h"

namespace vf {

inline constexpr double MANIFEST_TIMEOUT_S = 10.0;

struct UpdateInfo {
    std::string version;
    std::string url;
    std::string notes;
    // Present only when its signature verified.
    std::optional<UpdatePackage> package;
};

std::vector<long long> parse_version(const std::string& text);
bool is_newer(const std::string& latest, const std::string& current = APP_VERSION);

// "windows", "mac" or "linux" for the system the program was built for.
std::string current_platform();
// "windows" on Windows, "mac" on every other system.
std::string platform_key(const std::string& platform = current_platform());

std::optional<UpdateInfo> check_for_update(const UpdateSettings& settings,
                                           const std::string& current = APP_VERSION,
                                           const JsonFetch& fetch = {},
                                           const std::string& platform = current_platform());

}  // namespace vf
