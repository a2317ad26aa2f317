#pragma once
// Reading and writing CapCut's JSON documents in CapCut's own compact form, and
// cloning entries so that new JSON structure is always copied, never invented.
#include <filesystem>
#include <string>
#include <string_view>

#include "models/project.h"

namespace vf {

// Deeper documents are refused before parsing: no draft comes near this, and the
// recursive copy, comparison and writing of a document must not exhaust the stack.
inline constexpr int MAX_JSON_DEPTH = 512;

class MetadataPreserver {
public:
    // Reads a UTF-8 JSON document. Throws AnalyzerError with the user-facing message
    // ("Cannot read {name}: ...") when the file is unreadable or not plain JSON.
    static Json load_json(const std::filesystem::path& path);

    // Writes the document compactly to "{path}.tmp" and renames it over `path`.
    // File-system failures reach the caller as std::system_error.
    static void save_json(const std::filesystem::path& path, const Json& data);

    // A fresh random UUID written like `prototype_id`: dashed or not, upper or lower case.
    static std::string new_id_like(const std::string& prototype_id);

    // Deep copy of `entry` with a fresh top-level id (only when it is text) and each
    // member of `overrides` set in place, new members appended.
    static Json clone_entry(const Json& entry, const Json& overrides = Json::object());
};

// Parses document text; `name` is the file name shown in the error message.
Json parse_json_document(std::string_view text, const std::string& name);

// CapCut's compact form: no whitespace, raw UTF-8, shortest floats with a fraction.
std::string dump_compact(const Json& value);

// The whole file as bytes; throws std::system_error with the system's reason.
std::string read_file_bytes(const std::filesystem::path& path);

// Writes bytes to "{path}.tmp", flushes them to disk and renames over `path`.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vf
