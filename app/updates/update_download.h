#pragma once
// Fetching a signed installer into the update folder: streamed to a ".part" file, checked
// against the announced size at every chunk and against the signed SHA-256 at the end.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "updates/https_client.h"
#include "updates/update_error.h"
#include "updates/update_package.h"

namespace vf {

inline constexpr size_t UPDATE_CHUNK = 262144;
inline constexpr double UPDATE_TIMEOUT_S = 60.0;

using ProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;
using CancelFn = std::function<bool()>;

inline constexpr const char* DEFAULT_PACKAGE_NAME = "update.bin";

// `name` made usable as one file name on every system: control characters, path
// separators and the other characters Windows forbids become "_", trailing dots and
// spaces are dropped, a Windows device name (CON, NUL.exe, COM1...) gets a "_" in front,
// and a name left empty becomes DEFAULT_PACKAGE_NAME.
std::string portable_file_name(const std::string& name);
// The file name a package is stored under: the last component of the address's path,
// made portable.
std::string package_file_name(const std::string& url);

// The verified file in `destination`; a file already there that matches is kept without
// a request. Throws UpdateCancelled, or UpdateError with nothing partial left behind.
std::filesystem::path download(const UpdatePackage& package,
                               const std::filesystem::path& destination, const ProgressFn& progress,
                               const CancelFn& cancelled, const HttpOpener& opener,
                               double timeout_s = UPDATE_TIMEOUT_S);

}  // namespace vf
