#include "storage/project_repository.h"

#include <fstream>
#include <iterator>

#include "platform/file_map.h"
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

// The whole file in one read into text of its size: a stream copy of a long project
// grows and copies its buffer several times over.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("No such file or unreadable: " + path);
    const std::streamoff size = in.tellg();
    std::string bytes;
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
        if (in.bad()) throw std::runtime_error("read error");
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A file that grew since its size was taken, or one with no size (a pipe), reads on.
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("read error");
    return bytes;
}

}  // namespace

void ProjectRepository::save(Project& project, const std::string& path) const {
    project.modified = now_epoch_seconds();
    // Non-ASCII text stays readable; invalid UTF-8 from outside is replaced rather than
    // making the whole save fail.
    platform::ReplaceOptions options;
    options.temp_prefix = ".timeline_";
    options.temp_suffix = ".tmp";
    const auto produce = [&project](const platform::ByteSink& write) {
        write_project_file(project, write);
        write("\n");
    };
    try {
        write_file_atomically(path, produce, options);
    } catch (const platform::ReplaceError& e) {
        throw ProjectRepositoryError("Could not save project to " + path + ": " + e.what());
    }
    get_logger("velnor-fenzo.storage")->info("Project saved: {}", path);
}

Project ProjectRepository::load(const std::string& path) const {
    {
        // Files in the written form are read in place; the rest, and any file that cannot
        // be mapped, go through the JSON document with its tolerance and messages.
        const platform::MappedFile mapped(path);
        if (mapped.mapped())
            if (std::optional<Project> project = read_written_project(mapped.bytes())) {
                log_loaded(path, *project);
                return std::move(*project);
            }
    }
    const std::string failed = "Could not load project from " + path + ": ";
    std::string text;
    try {
        text = file_bytes(path);
    } catch (const std::exception& e) {
        throw ProjectRepositoryError(failed + e.what());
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
