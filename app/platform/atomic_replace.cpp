/*
 * Replaces a file's content in one step. A uniquely named temporary file is created beside the
 * target, and the producer streams bytes into it. The file is then flushed, given the target's
 * permissions or read-only mark, closed and renamed over the target. Any exception from creation
 * onward closes and deletes the temporary file and is passed on, so the target keeps its old
 * content.
 */
#include "platform/atomic_replace.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "platform/file_sync.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vf::platform {
namespace fs = std::filesystem;

namespace {

// Reports a failed temporary-file creation; the caller passes the category matching its code,
// Windows error codes or errno.
[[noreturn]] void throw_no_temp(int code, const std::error_category& category,
                                const fs::path& dir) {
    throw std::system_error(code, category, "cannot create temporary file in " + dir.string());
}

}  // namespace

#ifdef _WIN32

namespace {

std::string win_message(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

// A handle that closes itself, so every early exit releases the temporary file.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() { close(); }
    bool close() {
        if (h == INVALID_HANDLE_VALUE) return true;
        const bool ok = CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
};

// Gives twelve hex digits from the low 48 bits of one random value, lowest nibble first: a value
// ending in 0x2f gives a name starting "f2".
std::wstring random_hex(std::mt19937_64& random) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out;
    std::uint64_t value = random();
    for (int i = 0; i < 12; ++i, value >>= 4) out.push_back(digits[value & 15]);
    return out;
}

// An explicit mode decides by the owner write bit alone, so 0444 gives true and 0644 false.
// Otherwise the target's own read-only attribute is copied, and a missing target gives false.
bool wants_read_only(const fs::path& target, const ReplaceOptions& options) {
    if (options.mode) return (*options.mode & 0200) == 0;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// The attribute is cleared first because the temporary file may already carry the read-only mark,
// and a read-only file cannot be deleted.
void discard(const fs::path& temp) {
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temp.c_str());
}

}  // namespace

void replace_file_with(const fs::path& target, const std::function<void(const ByteSink&)>& produce,
                       const ReplaceOptions& options) {
    // The path is made absolute so parent_path names a real folder even for a bare name such as
    // "a.txt". The temporary file sits beside the target, so the final move stays on one volume.
    const fs::path absolute = fs::absolute(target);
    const fs::path dir = absolute.parent_path();
    std::mt19937_64 random(std::random_device{}());
    Handle file;
    fs::path temp;
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a name clash, so a clash draws a new name, for up
    // to 100 tries; any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && file.h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = dir / (fs::path(options.temp_prefix).wstring() + random_hex(random) +
                      fs::path(options.temp_suffix).wstring());
        file.h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            throw_no_temp(static_cast<int>(GetLastError()), std::system_category(), dir);
    }
    if (file.h == INVALID_HANDLE_VALUE)
        throw_no_temp(static_cast<int>(ERROR_FILE_EXISTS), std::system_category(), dir);

    const bool read_only = wants_read_only(absolute, options);
    try {
        produce([&](std::string_view bytes) {
            const char* p = bytes.data();
            std::size_t left = bytes.size();
            while (left > 0) {
                // WriteFile takes a DWORD length, so each piece is cut into calls of at most 1
                // GiB: a 3 GiB piece takes three calls.
                const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
                DWORD written = 0;
                if (!WriteFile(file.h, p, chunk, &written, nullptr))
                    throw ReplaceError(win_message(GetLastError()));
                p += written;
                left -= written;
            }
        });
        // The data reach the disk before the rename, so the target's name never shows unwritten
        // content.
        if (!FlushFileBuffers(file.h)) throw ReplaceError(win_message(GetLastError()));
        if (!file.close()) throw ReplaceError(win_message(GetLastError()));
        if (read_only) SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_READONLY);
        // MoveFileExW refuses to replace a read-only file; the mark is lifted only for
        // the rename and put back when the rename fails.
        const DWORD old_attributes = GetFileAttributesW(absolute.c_str());
        const bool lifted =
            old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & FILE_ATTRIBUTE_READONLY);
        if (lifted) SetFileAttributesW(absolute.c_str(), old_attributes & ~FILE_ATTRIBUTE_READONLY);
        if (!MoveFileExW(temp.c_str(), absolute.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (lifted) SetFileAttributesW(absolute.c_str(), old_attributes);
            throw ReplaceError(win_message(error));
        }
    } catch (...) {
        file.close();
        discard(temp);
        throw;
    }
}

#else

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

// Keeps the permission and special bits of an existing target and drops the file-type bits:
// st_mode 0100600 gives 0600.
mode_t target_mode(const fs::path& target, const ReplaceOptions& options) {
    if (options.mode) return static_cast<mode_t>(*options.mode);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0644;
}

void write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop continues from where it stopped and
        // retries after an interrupting signal.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ReplaceError(errno_text(errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void replace_file_with(const fs::path& target, const std::function<void(const ByteSink&)>& produce,
                       const ReplaceOptions& options) {
    const fs::path absolute = fs::absolute(target);
    const fs::path dir = absolute.parent_path();
    const mode_t mode = target_mode(absolute, options);

    // mkstemps fills in the six X's before the suffix, so the suffix length is passed too. It
    // needs a writable, null-terminated buffer, hence the copy into a vector.
    const std::string name =
        (dir / (options.temp_prefix + "XXXXXX" + options.temp_suffix)).string();
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    int fd = ::mkstemps(templ.data(), static_cast<int>(options.temp_suffix.size()));
    if (fd < 0) throw_no_temp(errno, std::generic_category(), dir);
    const std::string temp(templ.data());

    try {
        produce([fd](std::string_view bytes) { write_all(fd, bytes); });
        if (::fsync(fd) != 0) throw ReplaceError(errno_text(errno));
        // The mode is set explicitly because mkstemps creates the file with owner-only
        // permissions; fchmod is not subject to the umask.
        if (::fchmod(fd, mode) != 0) throw ReplaceError(errno_text(errno));
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) throw ReplaceError(errno_text(errno));
        if (::rename(temp.c_str(), absolute.c_str()) != 0) throw ReplaceError(errno_text(errno));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // Runs only after a successful rename and outside the try, so by then the target already holds
    // the new content.
    sync_directory(dir);
}

#endif

// Only the view is captured, so the bytes must stay valid for the length of this call.
void replace_file(const fs::path& target, std::string_view bytes, const ReplaceOptions& options) {
    replace_file_with(
        target, [bytes](const ByteSink& write) { write(bytes); }, options);
}

}  // namespace vf::platform
