#include "updates/update_package.h"

#include <QString>
#include <QUrl>
#include <cctype>
#include <sstream>

#include "updates/ed25519_verify.h"

namespace vf {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::int64_t> whole_number(const WebJson& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d))) {
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty() || text.size() > 18) return std::nullopt;
        for (char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

bool host_allowed(const std::string& url, const std::vector<std::string>& allowed_hosts) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const std::string host = lower(parsed.host().toStdString());
    for (const std::string& allowed : allowed_hosts) {
        if (host == lower(allowed)) return true;
    }
    return false;
}

}  // namespace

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
    const std::optional<std::int64_t> size = whole_number(entry["size"]);
    if (!size) return std::nullopt;
    UpdatePackage package;
    package.url = entry["url"].get<std::string>();
    package.sha256 = lower(entry["sha256"].get<std::string>());
    package.size = *size;
    package.signature = lower(entry["signature"].get<std::string>());
    if (package.url.rfind("https://", 0) != 0) return std::nullopt;
    if (!host_allowed(package.url, allowed_hosts)) return std::nullopt;
    if (package.sha256.size() != 64 || package.size <= 0) return std::nullopt;
    return package;
}

std::string signed_message(const std::string& version, const std::string& key,
                           const UpdatePackage& package, const std::string& tag) {
    std::ostringstream out;
    out << tag << '\n'
        << version << '\n'
        << key << '\n'
        << lower(package.sha256) << '\n'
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
