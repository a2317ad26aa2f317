#pragma once
// Crash-safe file replacement: a reader always sees the old file or the new one,
// never a partial write.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vf {

struct AtomicWriteOptions {
    std::string temp_prefix = ".tmp_";
    std::string temp_suffix = ".tmp";
    // Permission bits for the new file; by default those of the file being replaced,
    // or 0644 for a new file, whatever the process's umask.
    std::optional<mode_t> mode;
};

// A failure while writing, syncing or renaming the temporary file. Failures to create
// the folder or the temporary file surface as std::filesystem_error / std::system_error.
class AtomicWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to a new temporary file beside the target, forces it to disk, gives it
// its permission bits and renames it over the target, then syncs the folder. The
// temporary file never outlives a failed call.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           const AtomicWriteOptions& options = {});

}  // namespace vf
