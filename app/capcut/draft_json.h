#pragma once
// Reading and writing CapCut's JSON documents in CapCut's own compact form.
#include <filesystem>
#include <string>
#include <string_view>

#include "models/project.h"

namespace vf {

// Deeper documents are refused before parsing: no draft comes near this, and the
// recursive copy, comparison and writing of a document must not exhaust the stack.
inline constexpr int MAX_JSON_DEPTH = 512;

// Reads a UTF-8 JSON document. Throws AnalyzerError with the user-facing message
// ("Cannot read {name}: ...") when the file is unreadable or not plain JSON.
Json load_draft_json(const std::filesystem::path& path);

// Writes the document compactly to "{path}.tmp" and renames it over `path`.
// File-system failures reach the caller as std::system_error.
void save_draft_json(const std::filesystem::path& path, const Json& data);

// Parses document text; `name` is the file name shown in the error message.
Json parse_json_document(std::string_view text, const std::string& name);

// CapCut's compact form: no whitespace, raw UTF-8, shortest floats with a fraction.
std::string dump_compact(const Json& value);

// The whole file as bytes; throws std::system_error with the system's reason.
std::string read_file_bytes(const std::filesystem::path& path);

// Writes bytes to "{path}.tmp", flushes them to disk and renames over `path`.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vf
