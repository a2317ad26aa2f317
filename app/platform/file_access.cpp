/*
 * Checks write permission and reads or sets a file's access and modification times, with one
 * implementation for Windows and one for POSIX. Failures to read or set times throw
 * std::filesystem::filesystem_error carrying the system's error code.
 */
#include "platform/file_access.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vf::platform {
namespace fs = std::filesystem;

#ifdef _WIN32

bool is_writable(const fs::path& path) {
    // Mode 2 asks for write permission only.
    return _waccess(path.c_str(), 2) == 0;
}

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(
        what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

HANDLE open_for(const fs::path& path, DWORD access) {
    // Every share mode is granted so other open handles do not block the call, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// FILETIME counts 100 ns steps; kept here as seconds and nanoseconds of that count.
void split(const FILETIME& time, std::int64_t& s, std::int64_t& ns) {
    // For 25000000 ticks: 2 seconds, with 5000000 ticks left over, which are 500000000 ns.
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    s = static_cast<std::int64_t>(ticks / 10000000);
    ns = static_cast<std::int64_t>(ticks % 10000000) * 100;
}

FILETIME join(std::int64_t s, std::int64_t ns) {
    // Nanoseconds below 100 are dropped: 150 ns becomes one tick.
    const std::uint64_t ticks = std::uint64_t(s) * 10000000 + std::uint64_t(ns) / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xffffffff), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

FileTimes file_times(const fs::path& path) {
    HANDLE h = open_for(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) fail("cannot read file times", path);
    FILETIME accessed{}, modified{};
    // The creation time is passed as null and stays untouched; the handle is closed before the
    // result is checked.
    const bool read = GetFileTime(h, nullptr, &accessed, &modified) != 0;
    CloseHandle(h);
    if (!read) fail("cannot read file times", path);
    FileTimes times;
    split(accessed, times.access_s, times.access_ns);
    split(modified, times.modify_s, times.modify_ns);
    return times;
}

void set_file_times(const fs::path& path, const FileTimes& times) {
    HANDLE h = open_for(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) fail("cannot set file times", path);
    const FILETIME accessed = join(times.access_s, times.access_ns);
    const FILETIME modified = join(times.modify_s, times.modify_ns);
    const bool written = SetFileTime(h, nullptr, &accessed, &modified) != 0;
    CloseHandle(h);
    if (!written) fail("cannot set file times", path);
}

#else

bool is_writable(const fs::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

FileTimes file_times(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw fs::filesystem_error("cannot read file times", path,
                                   std::error_code(errno, std::generic_category()));
#ifdef __APPLE__
    const timespec& accessed = st.st_atimespec;
    const timespec& modified = st.st_mtimespec;
#else
    // stat follows symbolic links, and both times keep their nanoseconds.
    const timespec& accessed = st.st_atim;
    const timespec& modified = st.st_mtim;
#endif
    return {accessed.tv_sec, accessed.tv_nsec, modified.tv_sec, modified.tv_nsec};
}

void set_file_times(const fs::path& path, const FileTimes& times) {
    timespec both[2] = {};
    both[0].tv_sec = static_cast<time_t>(times.access_s);
    both[0].tv_nsec = static_cast<long>(times.access_ns);
    both[1].tv_sec = static_cast<time_t>(times.modify_s);
    both[1].tv_nsec = static_cast<long>(times.modify_ns);
    // AT_FDCWD with flags 0 resolves a relative path from the working folder and follows a final
    // symbolic link.
    if (::utimensat(AT_FDCWD, path.c_str(), both, 0) != 0)
        throw fs::filesystem_error("cannot set file times", path,
                                   std::error_code(errno, std::generic_category()));
}

#endif

}  // namespace vf::platform
