#pragma once
// Opening files by paths that may hold any Unicode character (Windows needs the wide
// character calls for that), and creating a file only where nothing stands yet.
#include <cstdio>
#include <filesystem>

namespace vf::platform {

// fopen for a std::filesystem::path. nullptr with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// Creates a new file for binary writing and fails when anything, even a dangling link,
// already has the name (O_CREAT|O_EXCL without following links / CREATE_NEW), so a write
// never lands in a file someone else planted. nullptr with errno set on failure
// (EEXIST when the name is taken).
std::FILE* create_new_file(const std::filesystem::path& path);

// Flushes a stream's buffered bytes and then the file to disk.
bool flush_to_disk(std::FILE* file);

}  // namespace vf::platform
