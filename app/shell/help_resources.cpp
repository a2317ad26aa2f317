#include "shell/help_resources.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <fstream>
#include <system_error>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "utils/log.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The same relative path under the installed data folder, then under the build's.
std::vector<fs::path> candidates(const ResourceLocations& where, const fs::path& relative) {
    std::vector<fs::path> list{where.resource_dir / relative};
    if (where.build_resource_dir) list.push_back(*where.build_resource_dir / relative);
    return list;
}

// Placeholders are filled after translating, so a translation may move them.
std::string fill(std::string text, const fs::path& path, const std::string& error) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{path}", path.string()}, {"{error}", error}}) {
        if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    }
    return text;
}

std::string hidden_sibling(const fs::path& target) {
    return "." + target.filename().string() + ".partial";
}

}  // namespace

fs::path ResourceLocations::resource_dir_for(const fs::path& program_dir) {
    // The build names the path from the program's folder to the data folder, so a changed
    // install layout (CMAKE_INSTALL_DATADIR) still finds it; inside a macOS application
    // bundle the program is Contents/MacOS/<name> and its data is in Contents/Resources.
#ifdef __APPLE__
    return (program_dir / ".." / "Resources").lexically_normal();
#else
    return (program_dir / VF_PROGRAM_TO_DATA_DIR).lexically_normal();
#endif
}

std::optional<fs::path> ResourceLocations::build_resource_dir_for(const fs::path& program_dir) {
    std::ifstream named(program_dir / BUILD_RESOURCES_FILE);
    std::string line;
    if (!std::getline(named, line) || line.empty()) return std::nullopt;
    return fs::path(line);
}

ResourceLocations ResourceLocations::for_program_dir(const fs::path& program_dir) {
    return {resource_dir_for(program_dir), build_resource_dir_for(program_dir)};
}

ResourceLocations ResourceLocations::for_program() {
    return for_program_dir(QCoreApplication::applicationDirPath().toStdString());
}

std::optional<fs::path> first_existing_file(const std::vector<fs::path>& list) {
    for (const auto& path : list) {
        if (is_file(path)) return path;
    }
    return std::nullopt;
}

std::optional<fs::path> find_user_guide(const ResourceLocations& where) {
    return first_existing_file(candidates(where, fs::path("kilavuz") / "index.html"));
}

std::optional<fs::path> find_notices(const ResourceLocations& where) {
    return first_existing_file(candidates(where, fs::path("licenses") / "THIRD_PARTY_NOTICES.md"));
}

std::optional<fs::path> find_sample_project(const ResourceLocations& where) {
    for (const auto& folder : candidates(where, fs::path("demo") / SAMPLE_PROJECT_NAME)) {
        if (is_file(folder / "story.txt")) return folder;
    }
    return std::nullopt;
}

fs::path sample_target_dir(const fs::path& home) {
    return home / "Documents" / (std::string(APP_NAME) + " - " + t("Sample"));
}

SampleCopyResult prepare_sample_project(const fs::path& sample, const fs::path& target) {
    SampleCopyResult result;
    result.folder = target;
    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (!fs::is_directory(target, ec)) {
            result.error = fill(t("{path} exists and is not a folder."), target, "");
        }
        return result;
    }
    if (!is_file(sample / "story.txt")) {
        result.error = fill(t("{path} is not a sample project folder."), sample, "");
        return result;
    }
    const fs::path partial = target.parent_path() / hidden_sibling(target);
    fs::remove_all(partial, ec);  // the leftover of an interrupted earlier copy
    ec.clear();
    fs::create_directories(target.parent_path(), ec);
    if (!ec) fs::copy(sample, partial, fs::copy_options::recursive, ec);
    if (!ec) fs::rename(partial, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        result.error =
            fill(t("Cannot copy the sample project to {path}: {error}"), target, ec.message());
        return result;
    }
    result.copied = true;
    get_logger("velnor-fenzo.ui")->info("Sample project copied to {}", target.string());
    return result;
}

std::vector<SampleInput> sample_inputs(const fs::path& folder) {
    return {{"story", folder / "story.txt"},
            {"subtitle", folder / "seslendirme.srt"},
            {"audio", folder / "seslendirme.m4a"},
            {"images", folder / "gorseller"}};
}

std::string about_html() {
    const std::string check = "<span style='color:#3ddc97;'>✓</span>&nbsp; ";
    std::string features;
    for (const char* line : {"Images land on your narration automatically",
                             "Subtitle matching and automatic subtitles",
                             "One-click export to CapCut with your own template"}) {
        features += fmt::format("<div style='margin:3px 0;'>{}{}</div>", check, t(line));
    }
    return fmt::format(
        "<table width='400'><tr><td>"
        "<div style='font-size:20px; font-weight:800;'>{app}</div>"
        "<div style='color:#b9a7ff; font-weight:600; margin-top:2px; margin-bottom:10px;'>"
        "{tagline}</div>"
        "{features}"
        "<div style='margin-top:12px;'>{version} <b>{number}</b> · <b>{publisher}</b></div>"
        "<div><a style='color:#9fc6ff; text-decoration:none;' href='{site}'>{site_text}</a>"
        " · Telegram <a style='color:#9fc6ff; text-decoration:none;' href='{support}'>"
        "{support_text}</a></div>"
        "<div style='color:#8a8fb0; font-size:11px; margin-top:10px;'>{note}</div>"
        "</td></tr></table>",
        fmt::arg("app", APP_NAME),
        fmt::arg("tagline", t("Automatic editing for faceless YouTube videos.")),
        fmt::arg("features", features), fmt::arg("version", t("Version")),
        fmt::arg("number", APP_VERSION), fmt::arg("publisher", PUBLISHER),
        fmt::arg("site", PUBLISHER_URL), fmt::arg("site_text", "velnor.works"),
        fmt::arg("support", SUPPORT_URL), fmt::arg("support_text", "@velnorworks"),
        fmt::arg("note", t(ABOUT_OPEN_SOURCE_NOTE)));
}

}  // namespace vf
