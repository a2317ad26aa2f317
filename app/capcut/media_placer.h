#pragma once
// Copies media files into a draft under construction and writes their stored paths in
// the style of the template's own entries (placeholder token, relative or absolute).
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "capcut/capcut_types.h"

namespace vf {

// The replacement of a draft's clips and media failed; the message is shown to the user.
class ReplaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where copied media go when the template's entry names no usable folder.
inline constexpr const char* ASSET_SUBDIR = "Resources/local";

// Copies one file to a target that does not exist yet. The default keeps the source's
// time stamps and permission bits; failures throw std::filesystem::filesystem_error.
using MediaCopier =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
void copy_media_file(const std::filesystem::path& from, const std::filesystem::path& to);

class MediaPlacer {
public:
    // `work_dir`: the folder being written; `final_dir`: where it will live, which
    // absolute stored paths name.
    MediaPlacer(std::filesystem::path work_dir, std::filesystem::path final_dir,
                MediaCopier copier = copy_media_file);

    // Copies `source` into the draft (once per source and folder) and returns the path to
    // store, styled like `prototype_path`. The template is outside input: a folder that
    // would lead out of the draft falls back to ASSET_SUBDIR with warning AR_PATH.
    std::string place(const std::filesystem::path& source, const std::string& prototype_path,
                      ValidationReport& report);

    // The name `source` gets in `folder` (absolute): the same for the same source within
    // one export, never the name of another file already there.
    std::string choose_name(const std::filesystem::path& folder,
                            const std::filesystem::path& source);

private:
    struct Style {
        std::string prefix;  // placeholder token, "" for none
        std::string folder;  // "/"-separated, relative to the draft folder
        bool absolute = true;
    };
    Style style_of(const std::string& prototype_path) const;
    bool stays_inside(const std::string& folder) const;
    std::string safe_folder(const std::string& folder, ValidationReport& report);

    std::filesystem::path work_dir_;
    std::filesystem::path final_dir_;
    std::filesystem::path work_real_;
    MediaCopier copier_;
    std::map<std::pair<std::string, std::string>, std::string> names_;
    std::set<std::string> warned_;
};

}  // namespace vf
