#include "capcut/draft_layout.h"

#include <algorithm>
#include <system_error>

#include "utils/ascii.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Stored paths use "/"; Windows ones may use "\" as well.
std::string native_separators(std::string text) {
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '/', '\\');
#endif
    return text;
}

}  // namespace

fs::path absolute_folder(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) abs = path;
    abs = abs.lexically_normal();
    if (!abs.has_filename() && abs.has_parent_path() && abs != abs.root_path())
        abs = abs.parent_path();
    return abs;
}

fs::path real_path(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : real;
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string draft_info_name(const fs::path& folder) {
    for (const char* name : DRAFT_INFO_NAMES)
        if (is_regular(folder / name)) return name;
    return DRAFT_INFO;
}

std::vector<std::string> missing_required_files(const fs::path& folder) {
    std::vector<std::string> missing;
    if (!is_regular(folder / DRAFT_INFO) && !is_regular(folder / DRAFT_CONTENT))
        missing.push_back(std::string(DRAFT_INFO) + " (or " + DRAFT_CONTENT + ")");
    if (!is_regular(folder / DRAFT_META)) missing.push_back(DRAFT_META);
    return missing;
}

std::vector<std::string> absent_known_folders(const fs::path& folder) {
    std::vector<std::string> present;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        present.push_back(ascii::lower(it->path().filename().string()));
    std::vector<std::string> absent;
    for (const char* name : KNOWN_FOLDERS)
        if (std::find(present.begin(), present.end(), ascii::lower(name)) == present.end())
            absent.push_back(name);
    return absent;
}

bool is_photo_type(const std::string& type) {
    return std::find(PHOTO_TYPES.begin(), PHOTO_TYPES.end(), type) != PHOTO_TYPES.end();
}

bool is_video_type(const std::string& type) {
    return std::find(VIDEO_TYPES.begin(), VIDEO_TYPES.end(), type) != VIDEO_TYPES.end();
}

fs::path resolve_media_path(const std::string& stored, const fs::path& draft_dir) {
    const size_t mark = stored.rfind(PLACEHOLDER_MARK);
    if (mark != std::string::npos) {
        std::string rest = stored.substr(mark + 2);
        const size_t start = rest.find_first_not_of("/\\");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        return draft_dir / native_separators(rest);
    }
    const fs::path path(stored);
    if (path.is_absolute()) return path;
    return draft_dir / native_separators(stored);
}

std::string translate_final_path(const std::string& stored, const fs::path& final_dir,
                                 const fs::path& draft_dir) {
    const std::string final_text = final_dir.string();
    if (final_dir == draft_dir || final_text.empty()) return stored;
    if (stored.size() <= final_text.size() || stored.compare(0, final_text.size(), final_text) != 0)
        return stored;
    const char sep = stored[final_text.size()];
    if (sep != '/' && sep != '\\') return stored;
    return draft_dir.string() + stored.substr(final_text.size());
}

}  // namespace vf
