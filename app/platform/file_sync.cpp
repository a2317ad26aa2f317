#include "platform/file_sync.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vf::platform {

#ifdef _WIN32

bool sync_file(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

bool sync_directory(const std::filesystem::path&) {
    return true;
}

#else

namespace {

bool sync_fd_of(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool sync_file(const std::filesystem::path& path) {
    return sync_fd_of(path, O_RDONLY);
}

bool sync_directory(const std::filesystem::path& folder) {
    return sync_fd_of(folder, O_RDONLY | O_DIRECTORY);
}

#endif

}  // namespace vf::platform
