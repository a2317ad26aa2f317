#pragma once
// Replacing a file so that a reader always finds the old content or the new, never a
// mixture: the bytes go to a temporary file in the same folder, are forced to disk and
// the temporary file is renamed over the target in one step.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vf::platform {

struct ReplaceOptions {
    std::string temp_prefix = ".tmp_";
    std::string temp_suffix = ".tmp";
    // Permission bits (POSIX style) of the new file; by default those of the file being
    // replaced, or 0644 for a new file. On Windows only the owner's write bit counts: a
    // file without it gets the read-only attribute.
    std::optional<unsigned> mode;
};

// A failure while writing, flushing or renaming the temporary file. The message is the
// system's description of the error. A failure to create the temporary file (a missing
// or unwritable folder) is a std::system_error naming the folder.
class ReplaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the bytes into `target`, replacing it when it exists. A read-only target is
// replaced too and stays read-only: the program only replaces files it owns, and a
// refusal would leave a user's project unsaved for a mark they may never have set.
// Whatever fails, the target keeps its old content and no temporary file remains.
// The folder must exist: this is the low-level step, and the program saves through
// write_file_atomically (utils/write_file.h), which creates the folder first.
void replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const ReplaceOptions& options = {});

// Receives the new file's bytes piece by piece, in order.
using ByteSink = std::function<void(std::string_view)>;

// The same, with the bytes handed over in pieces by `produce` as it makes them, so a long
// file never has to stand whole in memory. An error thrown by `produce` leaves the target
// as it was and is passed on.
void replace_file_with(const std::filesystem::path& target,
                       const std::function<void(const ByteSink&)>& produce,
                       const ReplaceOptions& options = {});

}  // namespace vf::platform
