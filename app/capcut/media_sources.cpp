#include "capcut/media_sources.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "capcut/media_kind.h"
#include "images/image_size.h"
#include "utils/path_rules.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

fs::path real_absolute_path(const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : real;
}

// The folders the user chose for this project: images, narration and the folders
// holding the story and the subtitles.
std::vector<fs::path> project_folders(const ProjectPaths& paths) {
    std::vector<fs::path> folders;
    const auto add = [&](const std::optional<std::string>& path, bool may_be_folder) {
        if (!path || path->empty()) return;
        std::error_code ec;
        const fs::path real = real_absolute_path(*path);
        folders.push_back(may_be_folder && fs::is_directory(real, ec) ? real : real.parent_path());
    };
    add(paths.images_dir, true);
    add(paths.audio, true);
    add(paths.story, false);
    add(paths.subtitle, false);
    return folders;
}

bool inside_any(const fs::path& file, const std::vector<fs::path>& folders) {
    const fs::path real = real_absolute_path(file);
    for (const fs::path& folder : folders)
        if (path_below(real.string(), folder.string())) return true;
    return false;
}

std::string entry_of(const Project& project, const ClipSpec& clip) {
    for (const auto& [name, path] : project.images)
        if (path == clip.source_path) return name;
    return clip.image_name;
}

void note_outside(const std::string& entry, const std::string& path, ValidationReport& report) {
    report.info(
        "EX_OUTSIDE",
        fmt::format("{} lies outside the project's folders and is copied into the draft: {}", entry,
                    path));
}

}  // namespace

void check_clip_sources(const Project& project, const std::vector<ClipSpec>& clips,
                        ValidationReport& report) {
    const std::vector<fs::path> folders = project_folders(project.paths);
    std::set<std::string> seen;
    for (const ClipSpec& clip : clips) {
        if (!seen.insert(clip.source_path).second) continue;
        const std::string entry =
            fmt::format("Project entry images[\"{}\"]", entry_of(project, clip));
        const MediaKind kind = media_kind_of_file(clip.source_path);
        if (kind != MediaKind::Image && kind != MediaKind::Video) {
            report.error("EX_MEDIA", fmt::format("{} is not an image or video file ({}): {}", entry,
                                                 media_kind_name(kind), clip.source_path));
            continue;
        }
        if (kind == MediaKind::Image) {
            if (const auto problem = image_size_problem(clip.source_path)) {
                report.error("EX_IMAGE_SIZE",
                             fmt::format("{} {}: {}", entry, *problem, clip.source_path));
                continue;
            }
        }
        if (!inside_any(clip.source_path, folders)) note_outside(entry, clip.source_path, report);
    }
}

void check_narration_sources(const Project& project, const std::vector<std::string>& files,
                             ValidationReport& report) {
    const std::vector<fs::path> folders = project_folders(project.paths);
    std::set<std::string> seen;
    for (const std::string& file : files) {
        if (!seen.insert(file).second) continue;
        const MediaKind kind = media_kind_of_file(file);
        if (kind != MediaKind::Audio && kind != MediaKind::Video) {
            report.error("EX_MEDIA",
                         fmt::format("Project entry paths.audio names a file that is not "
                                     "audio ({}): {}",
                                     media_kind_name(kind), file));
            continue;
        }
        if (!inside_any(file, folders)) note_outside("Project entry paths.audio", file, report);
    }
}

}  // namespace vf
