/*
 * Cuts a path into a root and a list of names, folding case per code point under Windows rules,
 * and compares paths by those parts rather than by their text. The comparison key and path_below
 * both work from the same split, so they agree on what counts as a separator and a root.
 */
#include "utils/path_rules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace vf {

namespace {

bool is_separator(char c, bool windows_rules) {
    return c == '/' || (windows_rules && c == '\\');
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT steps past an ill-formed sequence, so the loop always advances and such bytes
        // pass through unfolded.
        if (c < 0) {  // not UTF-8: keep the byte as it is
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
            continue;
        }
        // u_toupper maps one code point to one, so a letter whose capital needs several code
        // points keeps its own form.
        const UChar32 upper = u_toupper(c);
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, upper);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return out;
}

// A path cut into its leading separators (the root: "", "/" or, under Windows rules, a
// network path's "\\") and its names, with where each name begins in the text.
struct Parts {
    std::string root;
    std::vector<std::string> names;
    std::vector<size_t> starts;
};

Parts split(std::string_view path, bool windows_rules) {
    Parts parts;
    size_t i = 0;
    while (i < path.size() && is_separator(path[i], windows_rules)) ++i;
    // Any number of leading separators reduces to one root: under Windows rules two or more give
    // the network root and one gives a single backslash; elsewhere every count gives "/".
    if (i > 0) parts.root = windows_rules && i >= 2 ? "\\\\" : (windows_rules ? "\\" : "/");
    while (i < path.size()) {
        const size_t start = i;
        while (i < path.size() && !is_separator(path[i], windows_rules)) ++i;
        const std::string_view name = path.substr(start, i - start);
        parts.names.push_back(windows_rules ? fold_case(name) : std::string(name));
        // Offsets point into the unfolded text, so path_below can hand back the tail exactly as
        // written.
        parts.starts.push_back(start);
        while (i < path.size() && is_separator(path[i], windows_rules)) ++i;
    }
    return parts;
}

}  // namespace

std::string path_compare_key(std::string_view path, bool windows_rules) {
    const Parts parts = split(path, windows_rules);
    std::string key = parts.root;
    const char separator = windows_rules ? '\\' : '/';
    for (size_t i = 0; i < parts.names.size(); ++i) {
        if (i > 0) key.push_back(separator);
        key += parts.names[i];
    }
    return key;
}

bool same_path(std::string_view a, std::string_view b, bool windows_rules) {
    return path_compare_key(a, windows_rules) == path_compare_key(b, windows_rules);
}

std::optional<std::string> path_below(std::string_view path, std::string_view folder,
                                      bool windows_rules) {
    const Parts inner = split(path, windows_rules);
    const Parts outer = split(folder, windows_rules);
    // Example under Windows rules: "C:/Data/Clips/a.mp4" below "c:\data" splits into C:, DATA,
    // CLIPS, A.MP4 against C:, DATA; both roots are empty, the first two names match, and the
    // result starts at offset 8, giving "Clips/a.mp4". Names such as ".." are compared as text.
    if (inner.root != outer.root || inner.names.size() <= outer.names.size()) return std::nullopt;
    for (size_t i = 0; i < outer.names.size(); ++i)
        if (inner.names[i] != outer.names[i]) return std::nullopt;
    return std::string(path.substr(inner.starts[outer.names.size()]));
}

}  // namespace vf
