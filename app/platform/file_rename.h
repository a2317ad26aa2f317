#pragma once
// Moving a file or folder into place without ever replacing what stands there.
#include <filesystem>

namespace vf::platform {

// Renames `from` to `to` and fails with std::filesystem::filesystem_error (file_exists)
// when `to` exists. Atomic where the system offers it (renameat2 with RENAME_NOREPLACE on
// Linux, MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows); elsewhere a check
// followed by the rename.
void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vf::platform
