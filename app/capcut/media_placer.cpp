#include "capcut/media_placer.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "capcut/draft_layout.h"
#include "images/image_discovery.h"
#include "platform/file_access.h"
#include "utils/ascii.h"
#include "utils/log.h"
#include "utils/path_rules.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Anything at all under that name, a dangling link included.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> split_components(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// "/"-separated form of a stored folder, or nothing when it could name a place outside
// the draft by itself: parent steps, a drive or a root.
std::optional<std::string> normalized_folder(const std::string& folder) {
    if (!folder.empty() && (folder.front() == '/' || folder.front() == '\\')) return std::nullopt;
    std::string out;
    for (const std::string& part : split_components(folder)) {
        if (part == ".") continue;
        if (part == ".." || part.find(':') != std::string::npos) return std::nullopt;
        out += out.empty() ? part : "/" + part;
    }
    return out;
}

}  // namespace

void copy_media_file(const fs::path& from, const fs::path& to) {
    const platform::FileTimes times = platform::file_times(from);
    // Never overwrites: the name was chosen free, so anything there now is not ours.
    fs::copy_file(from, to, fs::copy_options::none);
    fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
    platform::set_file_times(to, times);
}

MediaPlacer::MediaPlacer(fs::path work_dir, fs::path final_dir, MediaCopier copier)
    : work_dir_(std::move(work_dir)),
      final_dir_(std::move(final_dir)),
      work_real_(real_path(work_dir_)),
      copier_(copier ? std::move(copier) : MediaCopier(copy_media_file)) {}

MediaPlacer::Style MediaPlacer::style_of(const std::string& prototype_path) const {
    Style style{"", ASSET_SUBDIR, true};
    const size_t mark = prototype_path.rfind(PLACEHOLDER_MARK);
    if (mark != std::string::npos) {
        style.prefix = prototype_path.substr(0, mark + 2);
        std::string rest = prototype_path.substr(mark + 2);
        const size_t start = rest.find_first_not_of("/\\");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        const size_t slash = rest.find_last_of("/\\");
        if (slash != std::string::npos) style.folder = rest.substr(0, slash);
        style.absolute = false;
        return style;
    }
    for (const fs::path* base : {&work_dir_, &final_dir_}) {
        // On Windows CapCut's paths may differ from ours in case and separators.
        const std::optional<std::string> rel = path_below(prototype_path, base->string());
        if (!rel) continue;
        const size_t slash = rel->find_last_of("/\\");
        style.folder = slash == std::string::npos ? std::string() : rel->substr(0, slash);
        style.absolute = false;
        return style;
    }
    return style;
}

bool MediaPlacer::stays_inside(const std::string& folder) const {
    const fs::path real = real_path(work_dir_ / fs::path(folder).make_preferred());
    const fs::path rel = real.lexically_relative(work_real_);
    if (rel.empty()) return false;
    const auto first = *rel.begin();
    return first != ".." && !rel.is_absolute();
}

std::string MediaPlacer::safe_folder(const std::string& folder, ValidationReport& report) {
    const auto normal = normalized_folder(folder);
    if (normal && (normal->empty() || stays_inside(*normal))) return *normal;
    if (warned_.insert(folder).second) {
        report.warning("AR_PATH",
                       fmt::format("The template's media folder '{}' leads outside the draft; "
                                   "media are placed in {} instead",
                                   folder, ASSET_SUBDIR));
        get_logger("velnor-fenzo.capcut")->warn("Unsafe media folder in template: {}", folder);
    }
    if (!stays_inside(ASSET_SUBDIR))
        throw ReplaceError(fmt::format("Media folder leads outside the draft: {}", ASSET_SUBDIR));
    return ASSET_SUBDIR;
}

std::string MediaPlacer::choose_name(const fs::path& folder, const fs::path& source) {
    std::error_code ec;
    fs::path abs_source = fs::absolute(source, ec);
    if (ec) abs_source = source;
    const auto key = std::make_pair(folder.string(), abs_source.string());
    if (auto it = names_.find(key); it != names_.end()) return it->second;

    const std::string stem = source.stem().string();
    std::string extension = source.extension().string();
    const std::string lowered = ascii::lower(extension);
    if (std::find(JPEG_ALIASES.begin(), JPEG_ALIASES.end(), lowered) != JPEG_ALIASES.end())
        extension = ".jpg";
    std::string name;
    for (int n = 1;; ++n) {
        name = n == 1 ? stem + extension : fmt::format("{}_{}{}", stem, n, extension);
        const fs::path candidate = folder / name;
        if (!taken(candidate) || same_file(candidate, abs_source)) break;
    }
    names_.emplace(key, name);
    return name;
}

std::string MediaPlacer::place(const fs::path& source, const std::string& prototype_path,
                               ValidationReport& report) {
    const Style style = style_of(prototype_path);
    const std::string folder = safe_folder(style.folder, report);
    const fs::path target_dir =
        folder.empty() ? work_dir_ : work_dir_ / fs::path(folder).make_preferred();
    fs::create_directories(target_dir);
    const std::string name = choose_name(target_dir, source);
    const fs::path target = target_dir / name;
    if (!same_file(target, source) && !taken(target)) copier_(source, target);

    if (style.absolute) {
        fs::path stored = final_dir_;
        if (!folder.empty()) stored /= fs::path(folder).make_preferred();
        return (stored / name).string();
    }
    const std::string relative = folder.empty() ? name : folder + "/" + name;
    return style.prefix.empty() ? relative : style.prefix + "/" + relative;
}

}  // namespace vf
