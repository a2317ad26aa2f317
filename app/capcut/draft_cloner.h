#pragma once
// Byte-preserving copies of template folders, zip backups of them, and where CapCut
// keeps its drafts on this machine.
#include <filesystem>
#include <functional>
#include <string>

namespace vf {

class DraftCloner {
public:
    using Progress = std::function<void(const std::string&)>;
    // Asked before every file, folder and link; true stops the clone with ExportCancelled
    // (the caller removes the partial copy).
    using CancelQuery = std::function<bool()>;

    // Copies every file, folder and link of the template into a new folder, with file
    // times and permission bits. Returns the absolute target; throws CloneError.
    static std::filesystem::path clone(const std::filesystem::path& template_dir,
                                       const std::filesystem::path& target_dir,
                                       const Progress& progress = {},
                                       const CancelQuery& cancelled = {});

    // Writes "{folder name}_{YYYYMMDD}_{HHMMSS}.zip" of the template into backup_dir
    // and returns its path; throws CloneError (or std::filesystem errors when the
    // backup folder cannot be created).
    static std::filesystem::path backup(const std::filesystem::path& template_dir,
                                        const std::filesystem::path& backup_dir);
};

// CapCut's drafts folder when it exists on this machine, else "".
std::string default_drafts_dir();

// Files below the folder at any depth: every entry that is neither a folder nor a
// link to a folder. Links to folders are not descended into.
std::size_t count_files(const std::filesystem::path& folder);

}  // namespace vf
