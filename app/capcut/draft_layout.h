#pragma once
// The files and folders of a CapCut draft folder, and where its stored media paths point.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace vf {

inline constexpr const char* DRAFT_INFO = "draft_info.json";        // macOS
inline constexpr const char* DRAFT_CONTENT = "draft_content.json";  // Windows
inline constexpr const char* DRAFT_META = "draft_meta_info.json";

inline constexpr std::array<const char*, 2> DRAFT_INFO_NAMES = {DRAFT_INFO, DRAFT_CONTENT};

// Copies of the timeline document that CapCut may load instead of the root file. A
// candidate counts only when it is byte-identical to the root. CapCut 1.5.0 keeps its
// copy in "template.tmp"; later versions use that name for an unrelated small document,
// which the byte comparison leaves alone.
inline constexpr std::array<const char*, 6> DRAFT_INFO_MIRROR_NAMES = {
    "draft_info.json",        "draft_info.json.bak", "draft_content.json",
    "draft_content.json.bak", "template-2.tmp",      "template.tmp"};

inline constexpr std::array<const char*, 5> KNOWN_FOLDERS = {"Timelines", "Resources", "Materials",
                                                             "Assets", "common_attachment"};

// Photo and image materials are stills; videos share their category.
inline constexpr std::array<const char*, 2> PHOTO_TYPES = {"photo", "image"};
inline constexpr std::array<const char*, 3> VIDEO_TYPES = {"video", "photo", "image"};

// The marker CapCut replaces by the draft's own folder in stored paths.
inline constexpr const char* PLACEHOLDER_MARK = "##";
// CapCut's media-bin tree, which lists the meta document's media items by id.
inline constexpr const char* VIRTUAL_STORE_NAME = "draft_virtual_store.json";

// Absolute, normalised form of a folder path, without a trailing separator.
std::filesystem::path absolute_folder(const std::filesystem::path& path);

// The path with its links resolved as far as it exists; its lexical normal form when that
// fails.
std::filesystem::path real_path(const std::filesystem::path& path);

// The last component of a stored path, which may be written with either separator.
std::string file_name_of(const std::string& path);

// The first timeline file name present as a regular file, else "draft_info.json".
std::string draft_info_name(const std::filesystem::path& folder);

// Texts naming the required files that are absent, timeline document first.
std::vector<std::string> missing_required_files(const std::filesystem::path& folder);

// Names of KNOWN_FOLDERS with no entry of that name (ignoring case) in the folder.
std::vector<std::string> absent_known_folders(const std::filesystem::path& folder);

bool is_photo_type(const std::string& type);
bool is_video_type(const std::string& type);

// Where a stored media path points: placeholder paths and relative paths below the
// draft folder, absolute paths as they are.
std::filesystem::path resolve_media_path(const std::string& stored,
                                         const std::filesystem::path& draft_dir);

// A path that begins with `final_dir` and a separator, moved to begin with
// `draft_dir`; any other path unchanged.
std::string translate_final_path(const std::string& stored, const std::filesystem::path& final_dir,
                                 const std::filesystem::path& draft_dir);

}  // namespace vf
