/*
 * Saves a file through the platform's atomic replace after making sure its folder exists, both for
 * whole byte strings and for bytes produced piece by piece.
 */
#include "utils/write_file.h"

namespace vf {
namespace fs = std::filesystem;

void write_file_atomically(const fs::path& target, std::string_view bytes,
                           const platform::ReplaceOptions& options) {
    // Made absolute so that a bare file name still has a folder to create.
    fs::create_directories(fs::absolute(target).parent_path());
    platform::replace_file(target, bytes, options);
}

void write_file_atomically(const fs::path& target,
                           const std::function<void(const platform::ByteSink&)>& produce,
                           const platform::ReplaceOptions& options) {
    fs::create_directories(fs::absolute(target).parent_path());
    platform::replace_file_with(target, produce, options);
}

}  // namespace vf
