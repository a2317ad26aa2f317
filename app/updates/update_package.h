#pragma once
// Signed in-place updates: a manifest entry names an installer by address, size and
// SHA-256, and the maker's Ed25519 signature covers all of it. Only a file that matches
// a correctly signed entry on the maker's own host is ever started.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "updates/https_client.h"
#include "updates/update_settings.h"

namespace vf {

struct UpdatePackage {
    std::string url;
    std::string sha256;
    std::int64_t size = 0;
    std::string signature;
    bool operator==(const UpdatePackage&) const = default;
};

// An https:// address without user information whose host is one of `allowed_hosts`
// (compared exactly, ignoring case): the only kind of address fetched or offered to open.
bool is_trusted_address(const std::string& url, const std::vector<std::string>& allowed_hosts);

// The entry when it is complete, its address is HTTPS on one of the allowed hosts, its
// checksum has 64 digits and its size is positive; checksum and signature come back in
// lower case.
std::optional<UpdatePackage> parse_package(const WebJson& entry,
                                           const std::vector<std::string>& allowed_hosts);
std::string signed_message(const std::string& version, const std::string& key,
                           const UpdatePackage& package, const std::string& tag);
bool is_signed(const std::string& version, const std::string& key, const UpdatePackage& package,
               const UpdateSettings& settings);

}  // namespace vf
