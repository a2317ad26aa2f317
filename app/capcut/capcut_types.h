#pragma once
// Plain records of the CapCut export: findings and their report, template information,
// the clips to place and the export's options and result.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "models/project.h"

namespace vf {

// CapCut counts every time and duration in whole microseconds.
inline constexpr std::int64_t MICROS = 1000000;

// Nearest whole microsecond, a tie going to the even neighbour. Values outside the
// 64-bit range saturate; a value that is not a number gives 0.
std::int64_t seconds_to_us(double seconds);

enum class IssueLevel { Error, Warning, Info };

// "ERROR", "WARNING" or "INFO".
const char* to_string(IssueLevel level);

struct ValidationIssue {
    IssueLevel level = IssueLevel::Error;
    std::string code;
    std::string message;

    // "[LEVEL] CODE: message"
    std::string text() const;
    bool operator==(const ValidationIssue&) const = default;
};

struct ValidationReport {
    std::string subject;
    std::vector<ValidationIssue> issues;

    void error(std::string code, std::string message);
    void warning(std::string code, std::string message);
    void info(std::string code, std::string message);

    std::vector<ValidationIssue> errors() const;
    std::vector<ValidationIssue> warnings() const;
    // Only errors make a report fail.
    bool ok() const;
    ValidationReport merged(const ValidationReport& other) const;
    // "{subject}: {n} error(s), {m} warning(s)"
    std::string summary() const;
    bool operator==(const ValidationReport&) const = default;
};

inline constexpr const char* TEMPLATE_OK = "OK";
inline constexpr const char* TEMPLATE_INVALID = "INVALID";
inline constexpr const char* TEMPLATE_MISSING = "MISSING";

struct TemplateInfo {
    std::string path;
    std::string name;
    std::string capcut_version;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double fps = 0.0;
    std::string ratio;
    double last_modified = 0.0;
    std::int64_t size_bytes = 0;
    std::string status = TEMPLATE_INVALID;
    ValidationReport report;

    // "{width}x{height}", or an em dash when either side is unknown.
    std::string resolution() const;
    bool operator==(const TemplateInfo&) const = default;
};

// One visual clip to place into a draft.
struct ClipSpec {
    std::string image_name;
    std::string source_path;
    std::int64_t start_us = 0;
    std::int64_t duration_us = 0;
    int scene = 0;

    std::int64_t end_us() const { return start_us + duration_us; }
    bool operator==(const ClipSpec&) const = default;
};

// Which of the template's own audio tracks repeat until the new end: its background
// music (tracks covering at least half of its old length), every track, or none.
enum class TemplateAudio { Music, All, None };

// "music", "all", "none"; nothing for any other text.
std::optional<TemplateAudio> parse_template_audio(const std::string& text);

// One caption: a subtitle block's text and times.
struct CaptionSpec {
    std::string text;
    std::int64_t start_us = 0;
    std::int64_t duration_us = 0;
    bool operator==(const CaptionSpec&) const = default;
};

struct ExportOptions {
    std::string template_dir;
    std::string output_parent;
    std::string export_name;
    bool backup_template = true;
    bool debug_mode = false;
    // 1.0 keeps the template's music level; absent leaves every level unchanged.
    std::optional<double> music_volume = 0.12;
    bool loop_music = true;
    TemplateAudio template_audio = TemplateAudio::Music;
    // The project's subtitles as the draft's caption track.
    bool captions = false;
};

struct DebugTrack {
    std::string id;
    std::string type;
    std::int64_t segments = 0;
    bool operator==(const DebugTrack&) const = default;
};

struct DebugReport {
    std::string draft_uuid;
    std::vector<std::string> timeline_uuids;
    std::vector<DebugTrack> track_uuids;
    // Category name -> material ids, in the draft's category order.
    std::vector<std::pair<std::string, std::vector<std::string>>> material_uuids;
    std::vector<std::string> asset_paths;
    // Segment id -> referenced ids, in insertion order.
    std::vector<std::pair<std::string, std::vector<std::string>>> reference_graph;
    std::vector<std::string> broken_references;
    std::vector<std::string> unknown_top_level_keys;
    std::vector<std::string> json_differences;
    ValidationReport validation;
    std::string template_dir;
    std::string export_dir;
};

struct ExportResult {
    bool success = false;
    std::string output_dir;
    ValidationReport report;
    std::optional<DebugReport> debug_report;
    std::string backup_path;
    // The user stopped the export: neither a success nor a failure, and nothing written.
    bool cancelled = false;
    double started = now_epoch_seconds();
    double finished = 0.0;
};

// A draft folder whose documents cannot be used; the message is shown to the user.
class AnalyzerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown at a cancellation point of an export; the exporter turns it into a cancelled
// result after removing everything it had begun to write.
class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled() : std::runtime_error("Export cancelled") {}
};

// Copying or backing up a template failed; the message is shown to the user.
class CloneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vf
