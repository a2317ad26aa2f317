#pragma once
// A validation report as a reader takes it in: the missing media of one kind counted and
// placed in the folder they were expected in, then the other errors once per kind, with
// the full list of findings left to a details view.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"

namespace vf {

inline constexpr const char* MISSING_ASSET = "Missing asset file";
inline constexpr const char* MISSING_CACHE = "Missing cache file";

// "{lead} for {category} material '{name}': {file}", the validator's message for a missing
// file, and its reading back (category and file), so a summary need not guess at wording.
std::string missing_file_message(const char* lead, const std::string& category,
                                 const std::string& name, const std::filesystem::path& file);
struct MissingFile {
    std::string category;
    std::string file;
};
std::optional<MissingFile> parse_missing_file(const std::string& message);

enum class MediaWord { Audio, Video, Picture };

struct MissingMedia {
    MediaWord kind = MediaWord::Audio;
    std::vector<std::string> files;  // in report order
    // The deepest folder holding every file; empty when they share none but the root.
    std::string folder;
};

struct RepeatedError {
    ValidationIssue first;
    size_t count = 1;
};

struct ReportDigest {
    std::vector<MissingMedia> missing_media;  // in order of first occurrence
    std::vector<RepeatedError> other_errors;  // one per code, in order of first occurrence
};

ReportDigest digest_report(const ValidationReport& report);

// The deepest folder shared by every path ("" when only a root or nothing is shared).
std::string shared_folder(const std::vector<std::string>& files);

}  // namespace vf
