#include "updates/version_check.h"

#include <QString>
#include <cctype>

#include "utils/log.h"
#include "utils/text.h"

namespace vf {

namespace {

Logger version_check_log() {
    return get_logger("velnor-fenzo.updates");
}

// A version may be published as a JSON number; it is then read as its text.
std::string version_text(const WebJson& manifest) {
    auto it = manifest.find("version");
    if (it == manifest.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

std::string download_page(const WebJson& manifest, const std::string& key,
                          const UpdateSettings& settings) {
    auto it = manifest.find(key);
    if (it != manifest.end() && it->is_string()) {
        const std::string page = it->get<std::string>();
        if (is_trusted_address(page, settings.allowed_hosts)) return page;
        // The manifest is not signed: a page elsewhere could be anyone's.
        version_check_log()->warn("Refused the download page {}: not https:// on an allowed host",
                                  page);
    }
    auto fallback = settings.default_pages.find(key);
    return fallback == settings.default_pages.end() ? std::string() : fallback->second;
}

std::optional<UpdatePackage> verified_package(const WebJson& manifest, const std::string& key,
                                              const std::string& version,
                                              const UpdateSettings& settings) {
    auto packages = manifest.find("packages");
    if (packages == manifest.end() || !packages->is_object()) return std::nullopt;
    auto entry = packages->find(key);
    if (entry == packages->end()) return std::nullopt;
    std::optional<UpdatePackage> package = parse_package(*entry, settings.allowed_hosts);
    if (package && !is_signed(version, key, *package, settings)) {
        version_check_log()->warn("Update package for {} {} has a bad signature; ignoring it", key,
                                  version);
        return std::nullopt;
    }
    return package;
}

}  // namespace

std::vector<long long> parse_version(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == 'v') ++i;
    std::vector<long long> parts;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        long long value = 0;
        // Absurdly long numbers saturate instead of overflowing.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (value < 1'000'000'000'000'000LL) value = value * 10 + (text[i] - '0');
            ++i;
        }
        parts.push_back(value);
        const bool dot_then_digit = i + 1 < text.size() && text[i] == '.' &&
                                    std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!dot_then_digit) break;
        ++i;
    }
    return parts;
}

bool is_newer(const std::string& latest, const std::string& current) {
    std::vector<long long> a = parse_version(latest);
    if (a.empty()) return false;
    std::vector<long long> b = parse_version(current);
    const size_t n = std::max(a.size(), b.size());
    a.resize(n, 0);
    b.resize(n, 0);
    return a > b;
}

std::string current_platform() {
#if defined(Q_OS_WIN) || defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "mac";
#else
    return "linux";
#endif
}

std::string platform_key(const std::string& platform) {
    return platform == "windows" ? "windows" : "mac";
}

std::optional<UpdateInfo> check_for_update(const UpdateSettings& settings,
                                           const std::string& current, const JsonFetch& fetch,
                                           const std::string& platform) {
    WebJson manifest;
    try {
        manifest = fetch ? fetch(settings.manifest_url, MANIFEST_TIMEOUT_S)
                         : http_get_json(settings.manifest_url, MANIFEST_TIMEOUT_S,
                                         https_opener(settings.tls));
    } catch (const HttpError& e) {
        version_check_log()->info("Update check skipped: {}", e.what());
        return std::nullopt;
    }
    if (!manifest.is_object()) return std::nullopt;
    const std::string latest = version_text(manifest);
    if (!is_newer(latest, current)) {
        version_check_log()->info("Up to date ({}; latest {})", current,
                                  latest.empty() ? "?" : latest);
        return std::nullopt;
    }
    const std::string key = platform_key(platform);
    UpdateInfo info;
    info.version = latest;
    info.url = download_page(manifest, key, settings);
    auto notes = manifest.find("notes");
    if (notes != manifest.end() && notes->is_string())
        info.notes = trim_text(notes->get<std::string>());
    info.package = verified_package(manifest, key, latest, settings);
    version_check_log()->info("Update available: {} -> {}{}", current, latest,
                              info.package ? " (signed package)" : "");
    return info;
}

}  // namespace vf
