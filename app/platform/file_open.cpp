/*
 * Opens files through wide-path Windows calls or POSIX calls. It offers an fopen-style open, an
 * exclusive create that fails when the path exists, and a flush that pushes both the stdio buffer
 * and the system cache to disk.
 */
#include "platform/file_open.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vf::platform {

#ifdef _WIN32

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    // Each char is widened on its own, which keeps ASCII mode strings such as "wb" intact.
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
}

std::FILE* create_new_file(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows errors are folded into errno so callers test one code: an existing file gives
        // EEXIST, a missing folder ENOENT, anything else EACCES.
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
                                                                            : EACCES;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    // _close also closes the handle, which the descriptor owns from _open_osfhandle on.
    if (!f) _close(fd);
    return f;
}

bool flush_to_disk(std::FILE* file) {
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

#else

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::FILE* create_new_file(const std::filesystem::path& path) {
    // O_EXCL makes creation fail with EEXIST when anything exists at the path, and O_NOFOLLOW
    // keeps a symbolic link from being followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // errno is saved because close could overwrite it.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

bool flush_to_disk(std::FILE* file) {
    return std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
}

#endif

}  // namespace vf::platform
