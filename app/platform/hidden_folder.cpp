#include "platform/hidden_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vf::platform {

#ifdef _WIN32

bool set_hidden(const std::filesystem::path& path, bool hidden) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD wanted =
        hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~FILE_ATTRIBUTE_HIDDEN;
    return wanted == attributes || SetFileAttributesW(path.c_str(), wanted) != 0;
}

bool is_hidden(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

#else

bool set_hidden(const std::filesystem::path& path, bool) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool is_hidden(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

#endif

}  // namespace vf::platform
