#pragma once
// Where the program looks for releases and announcements, and whom it trusts to sign
// an installer. Built once at start-up and handed to the checks; tests build their own.
#include <QSslConfiguration>
#include <map>
#include <string>
#include <vector>

namespace vf {

inline constexpr const char* UPDATE_URL_ENV = "VELNOR_FENZO_UPDATE_URL";

struct UpdateSettings {
    // The version manifest.
    std::string manifest_url;
    // Download page per platform key ("mac", "windows") when the manifest names none.
    std::map<std::string, std::string> default_pages;
    // The announcement feed, query included.
    std::string messages_url;
    // Host names an installer may be downloaded from (exact, lower case).
    std::vector<std::string> allowed_hosts;
    // The maker's Ed25519 public key, 64 hexadecimal digits.
    std::string public_key_hex;
    // First line of every signed update statement; the signing step uses the same text.
    std::string signed_tag;
    // TLS trust for every request; the system's certificate store by default.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();

    // The built-in values, with the manifest address taken from VELNOR_FENZO_UPDATE_URL
    // when that is set and not empty. Called once when the program starts.
    static UpdateSettings defaults();
};

}  // namespace vf
