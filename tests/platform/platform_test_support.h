#pragma once
// Helpers for the platform tests. They build without Qt, so the same tests run natively
// and cross-compiled for Windows under Wine.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vf::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_bytes(const std::filesystem::path& path, const std::string& bytes);
std::string read_bytes(const std::filesystem::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

// The id of a process that was started and has ended (and been reaped) by the time this
// returns.
std::int64_t pid_of_ended_process();

// Whether this test process runs with administrator / root rights.
bool running_as_root();

// POSIX only: the process state of `pid` as seen by a forked child that dropped to the
// unprivileged user "nobody" (65534). Empty when that cannot be arranged.
std::optional<int> process_state_seen_by_other_user(std::int64_t pid);

// Linux only, as root: mounts a tmpfs of `bytes` size at `folder`. The error text when
// that is not possible. unmount_folder undoes it.
std::optional<std::string> mount_small_tmpfs(const std::filesystem::path& folder, int kilobytes);
void unmount_folder(const std::filesystem::path& folder);

}  // namespace vf::test
