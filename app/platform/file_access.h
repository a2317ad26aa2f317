#pragma once
// Questions about files that the standard library cannot answer portably.
#include <cstdint>
#include <filesystem>

namespace vf::platform {

// Whether this process may write to the file or folder.
bool is_writable(const std::filesystem::path& path);

// The access and modification times of a file, to the precision the system keeps (read
// them before copying the file: reading the content may move the access time).
struct FileTimes {
    std::int64_t access_s = 0, access_ns = 0;
    std::int64_t modify_s = 0, modify_ns = 0;
};

// Throw std::filesystem::filesystem_error.
FileTimes file_times(const std::filesystem::path& path);
void set_file_times(const std::filesystem::path& path, const FileTimes& times);

}  // namespace vf::platform
