#pragma once
// How the program saves a file: projects, settings, subtitles, session locks.
#include <filesystem>
#include <string_view>

#include "platform/atomic_replace.h"

namespace vf {

// Creates the target's folder when missing, then replaces the target with the bytes
// through platform::replace_file, so a reader sees the old file or the new one, never a
// partial write. Options and failures are platform::replace_file's; failing to create
// the folder is a std::filesystem::filesystem_error.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                           const platform::ReplaceOptions& options = {});
// The same with the bytes made piece by piece (platform::replace_file_with).
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const platform::ByteSink&)>& produce,
                           const platform::ReplaceOptions& options = {});

}  // namespace vf
