#pragma once
// Reads and writes project files. Writing is atomic: a crash or a full disk at any
// moment leaves the old file or the new one, never a truncated file.
#include <stdexcept>
#include <string>

#include "models/project.h"

namespace vf {

inline constexpr const char* DEFAULT_PROJECT_FILE_NAME = "timeline.json";
inline constexpr const char* AUTOSAVE_SUFFIX = ".autosave";

class ProjectRepositoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProjectRepository {
public:
    // Sets the project's modified time, then replaces the file at path.
    void save(Project& project, const std::string& path) const;
    Project load(const std::string& path) const;
    static std::string autosave_path(const std::string& project_path) {
        return project_path + AUTOSAVE_SUFFIX;
    }
};

}  // namespace vf
