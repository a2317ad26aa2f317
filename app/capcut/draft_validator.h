#pragma once
// Full integrity check of a CapCut draft folder: files, JSON, tracks and segments,
// materials, id references, media files and version. Every defect becomes a finding.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "capcut/capcut_types.h"
#include "capcut/draft_analyzer.h"
#include "models/project.h"

namespace vf {

inline constexpr int MIN_SUPPORTED_DRAFT_VERSION = 1;
inline constexpr size_t MAX_UNUSED_FINDINGS = 50;
inline constexpr size_t JSON_DIFFERENCE_LIMIT = 400;

// Categories whose missing files are errors; others hold caches and only warn.
bool is_media_category(const std::string& category);

// PV_ASSET for every media material (PV_ASSET_CACHE, when asked, for every other
// material) whose file is missing, materials with an id in `skipped` left out.
void check_media_files(DraftAnalyzer& analyzer, ValidationReport& report,
                       const std::unordered_set<std::string>& skipped = {},
                       bool cache_warnings = true);

// The checks of a finished draft that the export cannot mend, run on a template before
// anything is written: tracks (all but `replaced_track`, whose segments the export
// writes anew), materials and broken references. An export refuses what these find.
void check_template_structure(DraftAnalyzer& analyzer, ValidationReport& report,
                              const Json* replaced_track);

class DraftValidator {
public:
    // `final_dir`: where the draft will be moved; media paths pointing into it are
    // looked up in `draft_dir` instead.
    ValidationReport validate(const std::filesystem::path& draft_dir,
                              const std::optional<std::filesystem::path>& final_dir = {}) const;

    // Structural differences between two documents, one line each, at most `limit`.
    static std::vector<std::string> json_differences(const Json& template_doc, const Json& exported,
                                                     const std::string& path = "$",
                                                     size_t limit = JSON_DIFFERENCE_LIMIT);
};

// Bytes of all regular files below the folder; links to folders are not followed.
std::int64_t folder_size(const std::filesystem::path& path);

}  // namespace vf
