#include "timeline/edit_guards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/utf8_path.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

fs::path absolute_normal(const std::string& text) {
    fs::path path = platform::utf8_path(text);
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) abs = path;
    abs = abs.lexically_normal();
    // "folder/" normalises with an empty last component; the name is the folder's.
    if (!abs.has_filename() && abs.has_relative_path()) abs = abs.parent_path();
    return abs;
}

// Splits at the last dot; dots that open the name never start an extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t first_char = name.find_first_not_of('.');
    if (dot == std::string::npos || first_char == std::string::npos || dot < first_char) {
        return {name, ""};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    const fs::path pa = absolute_normal(a);
    const fs::path pb = absolute_normal(b);
    if (pa == pb) return true;
    std::error_code ec;
    const bool same = fs::equivalent(pa, pb, ec);
    return !ec && same;
}

std::string register_picked_image(std::map<std::string, std::string>& images,
                                  const std::string& picked_path) {
    const fs::path abs = absolute_normal(picked_path);
    const std::string abs_text = platform::utf8_text(abs);
    const std::string name = platform::utf8_text(abs.filename());
    if (name.empty()) return name;

    auto named = images.find(name);
    if (named == images.end() || same_file(named->second, abs_text)) {
        images[name] = abs_text;
        return name;
    }
    for (const auto& [key, path] : images) {
        if (same_file(path, abs_text)) return key;
    }
    const auto [stem, extension] = split_extension(name);
    for (long long n = 2;; ++n) {
        std::string key = stem + " (" + std::to_string(n) + ")" + extension;
        if (!images.contains(key)) {
            images.emplace(key, abs_text);
            return key;
        }
    }
}

double frame_duration(std::optional<int> fps) {
    const int rate = (!fps || *fps == 0) ? 30 : *fps;
    return 1.0 / std::max(1, rate);
}

std::optional<double> split_point(double time, double host_start, double host_end,
                                  std::optional<int> fps) {
    const double frame = frame_duration(fps);
    const double low = host_start + std::max(MIN_HOST_DURATION, frame);
    const double high = host_end - frame;
    if (high < low - 1e-9) return std::nullopt;
    return std::clamp(time, low, std::max(low, high));
}

bool gap_fits(double time, double gap_end, std::optional<int> fps) {
    return gap_end - time >= frame_duration(fps) - 1e-9;
}

}  // namespace vf
