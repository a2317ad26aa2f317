#include "platform/file_rename.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <stdio.h>
#endif

namespace vf::platform {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& from, const fs::path& to, std::error_code ec) {
    throw fs::filesystem_error("cannot rename", from, to, ec);
}

#ifndef _WIN32
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}
#endif

}  // namespace

void rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        fail(from, to, std::make_error_code(std::errc::file_exists));
    fail(from, to, std::error_code(static_cast<int>(error), std::system_category()));
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail(from, to, {errno, std::generic_category()});
#endif
    // No atomic form on this system or file system: check, then rename.
    if (taken(to)) fail(from, to, std::make_error_code(std::errc::file_exists));
    fs::rename(from, to);
#endif
}

}  // namespace vf::platform
