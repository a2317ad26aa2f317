#pragma once
// Forcing written data to disk, so that a finished save survives a power loss.
#include <filesystem>

namespace vf::platform {

// Flushes a file's content to the disk. Best effort: false when the file cannot be
// opened or the flush fails.
bool sync_file(const std::filesystem::path& path);

// Makes a rename or a new entry in a folder durable. Windows has no such call (its
// renames are made durable by MOVEFILE_WRITE_THROUGH), so there it does nothing.
bool sync_directory(const std::filesystem::path& folder);

}  // namespace vf::platform
