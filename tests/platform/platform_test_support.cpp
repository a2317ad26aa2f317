#include "platform_test_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/process_alive.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif
#endif

namespace vf::test {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::random_device random;
    for (;;) {
        path_ = fs::temp_directory_path() / ("vf-platform-" + std::to_string(random()));
        if (fs::create_directory(path_)) break;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // A read-only file stays read-only in the test that made it; Windows will not delete it.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> entry_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32

std::int64_t pid_of_ended_process() {
    // This test program itself, asked only to list its tests, ends at once.
    wchar_t exe[MAX_PATH];
    if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return -1;
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info))
        return -1;
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);  // the last handle: the process object goes away
    return static_cast<std::int64_t>(info.dwProcessId);
}

bool running_as_root() {
    return false;
}

std::optional<int> process_state_seen_by_other_user(std::int64_t) {
    return std::nullopt;
}

#else

std::int64_t pid_of_ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

bool running_as_root() {
    return ::geteuid() == 0;
}

std::optional<int> process_state_seen_by_other_user(std::int64_t pid) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(static_cast<int>(platform::process_state(pid)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return std::nullopt;
    return WEXITSTATUS(status);
}

#endif

#ifdef __linux__

std::optional<std::string> mount_small_tmpfs(const fs::path& folder, int kilobytes) {
    if (::geteuid() != 0) return "mounting a tmpfs needs root";
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("mount failed: ") + std::strerror(errno);
    return std::nullopt;
}

void unmount_folder(const fs::path& folder) {
    ::umount(folder.c_str());
}

#else

std::optional<std::string> mount_small_tmpfs(const fs::path&, int) {
    return "a tmpfs can only be mounted on Linux";
}

void unmount_folder(const fs::path&) {}

#endif

}  // namespace vf::test
