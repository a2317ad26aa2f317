#include "updates/update_package.h"

#include <QString>
#include <QUrl>
#include <cctype>
#include <sstream>

#include "updates/ed25519_verify.h"
#include "utils/ascii.h"
#include "utils/json_read.h"

namespace vf {

namespace {

// A size may be published as a whole number, 2.0 or decimal text.
constexpr JsonLeniency SIZE_READING{.numbers_from_text = true};

}  // namespace

bool is_trusted_address(const std::string& url, const std::vector<std::string>& allowed_hosts) {
    if (url.rfind("https://", 0) != 0) return false;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // User information is refused outright: "https://velnor.works@elsewhere" reads as the
    // maker's address to a person.
    if (!parsed.isValid() || !parsed.userInfo().isEmpty()) return false;
    const std::string host = ascii::lower(parsed.host().toStdString());
    for (const std::string& allowed : allowed_hosts) {
        if (host == ascii::lower(allowed)) return true;
    }
    return false;
}

std::optional<UpdatePackage> parse_package(const WebJson& entry,
                                           const std::vector<std::string>& allowed_hosts) {
    if (!entry.is_object()) return std::nullopt;
    for (const char* key : {"url", "sha256", "size", "signature"}) {
        if (!entry.contains(key)) return std::nullopt;
    }
    if (!entry["url"].is_string() || !entry["sha256"].is_string() ||
        !entry["signature"].is_string()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> size =
        read_json<std::int64_t>(entry["size"], SIZE_READING).value;
    if (!size) return std::nullopt;
    UpdatePackage package;
    package.url = entry["url"].get<std::string>();
    package.sha256 = ascii::lower(entry["sha256"].get<std::string>());
    package.size = *size;
    package.signature = ascii::lower(entry["signature"].get<std::string>());
    if (!is_trusted_address(package.url, allowed_hosts)) return std::nullopt;
    if (package.sha256.size() != 64 || package.size <= 0) return std::nullopt;
    return package;
}

std::string signed_message(const std::string& version, const std::string& key,
                           const UpdatePackage& package, const std::string& tag) {
    std::ostringstream out;
    out << tag << '\n'
        << version << '\n'
        << key << '\n'
        << ascii::lower(package.sha256) << '\n'
        << package.size << '\n'
        << package.url;
    return out.str();
}

bool is_signed(const std::string& version, const std::string& key, const UpdatePackage& package,
               const UpdateSettings& settings) {
    const std::optional<std::string> signature = decode_hex(package.signature);
    const std::optional<std::string> public_key = decode_hex(settings.public_key_hex);
    if (!signature || !public_key) return false;
    return verify_ed25519(*public_key, signed_message(version, key, package, settings.signed_tag),
                          *signature);
}

}  // namespace vf
