#pragma once
// Crash-safe file replacement: a reader always sees the old file or the new one,
// never a partial write.
#include <filesystem>
#include <string_view>

#include "platform/atomic_replace.h"

namespace vf {

// temp_prefix, temp_suffix and the permission bits of the new file (by default those of
// the file being replaced, or 0644 for a new file, whatever the process's umask).
using AtomicWriteOptions = platform::ReplaceOptions;

// A failure while writing, syncing or renaming the temporary file. Failures to create
// the folder or the temporary file surface as std::filesystem_error / std::system_error.
using AtomicWriteError = platform::ReplaceError;

// Creates the target's folder when missing, then writes bytes to a new temporary file
// beside the target, forces it to disk, gives it its permission bits and renames it over
// the target, then syncs the folder. The temporary file never outlives a failed call.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           const AtomicWriteOptions& options = {});

}  // namespace vf
