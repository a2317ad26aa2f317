#include "utils/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace vf {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

mode_t target_mode(const fs::path& target, const AtomicWriteOptions& options) {
    if (options.mode) return *options.mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0644;
}

void write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AtomicWriteError(errno_text(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void sync_directory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // durability of the rename is best effort
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void write_file_atomically(const fs::path& target, std::string_view bytes,
                           const AtomicWriteOptions& options) {
    const fs::path absolute = fs::absolute(target);
    const fs::path dir = absolute.parent_path();
    fs::create_directories(dir);
    const mode_t mode = target_mode(absolute, options);

    std::string name = (dir / (options.temp_prefix + "XXXXXX" + options.temp_suffix)).string();
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    int fd = ::mkstemps(templ.data(), static_cast<int>(options.temp_suffix.size()));
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot create temporary file in " + dir.string());
    const std::string temp(templ.data());

    try {
        write_all(fd, bytes);
        if (::fsync(fd) != 0) throw AtomicWriteError(errno_text(errno));
        if (::fchmod(fd, mode) != 0) throw AtomicWriteError(errno_text(errno));
        if (::close(fd) != 0) {
            fd = -1;
            throw AtomicWriteError(errno_text(errno));
        }
        fd = -1;
        if (::rename(temp.c_str(), absolute.c_str()) != 0)
            throw AtomicWriteError(errno_text(errno));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    sync_directory(dir);
}

}  // namespace vf
