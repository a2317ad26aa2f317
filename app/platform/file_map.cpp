/*
 * Maps a whole file read-only into memory: on Windows through a file mapping and view, on POSIX
 * through mmap. On any failure the constructor leaves data_ null and size_ zero, and the
 * destructor unmaps only when data_ is set.
 */
#include "platform/file_map.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vf::platform {

#if defined(MAP_POPULATE)
// Populating maps every cached page in one call instead of one fault per page.
constexpr int POPULATE = MAP_POPULATE;
#elif !defined(_WIN32)
// Where MAP_POPULATE is missing the flag is 0, so pages load on first touch.
constexpr int POPULATE = 0;
#endif

#ifdef _WIN32

MappedFile::MappedFile(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    // Mapping an empty file fails, so size 0 leaves the object unmapped.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            data_ = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
            if (data_ != nullptr) size_ = static_cast<std::size_t>(size.QuadPart);
            // The view keeps the mapping alive on its own.
            CloseHandle(mapping);
        }
    }
    CloseHandle(file);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
}

#else

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        // The mapping stays valid after the descriptor is closed below.
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | POPULATE, fd, 0);
        if (data != MAP_FAILED) {
            data_ = static_cast<const char*>(data);
            size_ = size;
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    // munmap needs the length, which size_ records.
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

#endif

}  // namespace vf::platform
