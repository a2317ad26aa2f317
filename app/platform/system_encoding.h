#pragma once
// The text encoding the system uses for files written without a declared encoding.
#include <string>

namespace vf::platform {

// The encoding's name as the system gives it: the C library's codeset elsewhere (for
// example "UTF-8" or "ISO-8859-9"), "windows-{code page}" for Windows' ANSI code page
// ("windows-1254"), "UTF-8" for code page 65001. Empty when unknown.
std::string system_encoding();

}  // namespace vf::platform
