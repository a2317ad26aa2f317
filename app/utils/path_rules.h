#pragma once
// When two path texts name the same folder. Windows ignores case and accepts both "\" and
// "/" ("C:\Users\A" and "c:/users/a" are one folder); elsewhere the text is the path. The
// rules are chosen by a flag rather than by the build, so both sets run on every system.
#include <optional>
#include <string>
#include <string_view>

namespace vf {

#ifdef _WIN32
inline constexpr bool NATIVE_WINDOWS_PATHS = true;
#else
inline constexpr bool NATIVE_WINDOWS_PATHS = false;
#endif

// The text by which a path compares. Under Windows rules: every separator becomes "\",
// runs of separators collapse (a leading "\\" of a network path stays), a trailing one is
// dropped, and letters are upper-cased one code point at a time as Windows' file systems
// compare them. Otherwise the path with runs of "/" collapsed and no trailing "/".
std::string path_compare_key(std::string_view path, bool windows_rules = NATIVE_WINDOWS_PATHS);

bool same_path(std::string_view a, std::string_view b, bool windows_rules = NATIVE_WINDOWS_PATHS);

// When `path` lies strictly below `folder`, the rest of `path` after the folder and its
// separator, as written in `path`; otherwise nothing.
std::optional<std::string> path_below(std::string_view path, std::string_view folder,
                                      bool windows_rules = NATIVE_WINDOWS_PATHS);

}  // namespace vf
