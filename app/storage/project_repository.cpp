#include "storage/project_repository.h"

#include <fstream>
#include <sstream>

#include "storage/project_reader.h"
#include "storage/project_writer.h"
#include "utils/json_guard.h"
#include "utils/log.h"
#include "utils/write_file.h"

namespace vf {

namespace {

void log_loaded(const std::string& path, const Project& project) {
    get_logger("velnor-fenzo.storage")
        ->info("Project loaded: {} ({} clips)", path, project.timeline.clips.size());
}

}  // namespace

void ProjectRepository::save(Project& project, const std::string& path) const {
    project.modified = now_epoch_seconds();
    // Non-ASCII text stays readable; invalid UTF-8 from outside is replaced rather than
    // making the whole save fail.
    std::string text = project_file_text(project);
    text += '\n';
    platform::ReplaceOptions options;
    options.temp_prefix = ".timeline_";
    options.temp_suffix = ".tmp";
    try {
        write_file_atomically(path, text, options);
    } catch (const platform::ReplaceError& e) {
        throw ProjectRepositoryError("Could not save project to " + path + ": " + e.what());
    }
    get_logger("velnor-fenzo.storage")->info("Project saved: {}", path);
}

Project ProjectRepository::load(const std::string& path) const {
    const std::string failed = "Could not load project from " + path + ": ";
    std::string text;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("No such file or unreadable: " + path);
        std::stringstream ss;
        ss << in.rdbuf();
        if (in.bad()) throw std::runtime_error("read error");
        text = std::move(ss).str();
    } catch (const std::exception& e) {
        throw ProjectRepositoryError(failed + e.what());
    }
    if (std::optional<Project> project = read_written_project(text)) {
        log_loaded(path, *project);
        return std::move(*project);
    }
    Json data;
    try {
        data = parse_json_text(text);
    } catch (const JsonReadError& e) {
        throw ProjectRepositoryError(failed + "the project file is damaged (" + e.what() + ")");
    }
    if (!data.is_object() || !data.contains("format") || data["format"] != PROJECT_FORMAT)
        throw ProjectRepositoryError(path + " is not an Velnor Fenzo project file.");
    // A newer program may keep data this one does not know; opening and saving it here
    // would silently drop that data.
    if (const auto version = data.find("version");
        version != data.end() && version->is_number() && version->get<double>() > PROJECT_VERSION)
        throw ProjectRepositoryError(path +
                                     " was saved by a newer version of Velnor Fenzo "
                                     "(project format " +
                                     version->dump() + "); update the program to open it.");
    Project project;
    try {
        project = Project::from_json(data);
    } catch (const ProjectFormatError& e) {
        throw ProjectRepositoryError("Could not load project from " + path + ": " + e.what());
    }
    log_loaded(path, project);
    return project;
}

}  // namespace vf
