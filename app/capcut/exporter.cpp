#include "capcut/exporter.h"

#include <fmt/format.h>

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "capcut/asset_replacer.h"
#include "capcut/draft_analyzer.h"
#include "capcut/draft_cloner.h"
#include "capcut/draft_layout.h"
#include "capcut/media_sources.h"
#include "images/image_discovery.h"
#include "platform/file_rename.h"
#include "platform/hidden_folder.h"
#include "utils/ascii.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

struct Narration {
    std::map<int, std::string> split;
    std::optional<std::string> file;
    std::int64_t length_us = 0;
};

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool path_taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

Narration narration_sources(const Project& project, const ReplacerTools& tools,
                            ValidationReport& report) {
    Narration narration;
    if (!project.paths.audio || project.paths.audio->empty()) return narration;
    const std::string& path = *project.paths.audio;
    narration.split = scan_audios(path);
    std::string file = path;
    std::error_code ec;
    if (fs::is_directory(path, ec) && is_file(fs::path(path) / COMBINED_NARRATION_NAME))
        file = (fs::path(path) / COMBINED_NARRATION_NAME).string();
    if (is_file(file)) {
        const auto seconds = tools.audio_duration ? tools.audio_duration(file) : std::nullopt;
        narration.length_us =
            seconds_to_us(seconds && *seconds > 0.0 ? *seconds : project.audio_duration);
        narration.file = file;
    } else if (narration.split.empty()) {
        report.warning("EX_AUDIO", "Audio file not found: " + file);
    } else {
        narration.file = file;  // the split map takes over
    }
    return narration;
}

std::vector<std::string> narration_files(const Narration& narration) {
    std::vector<std::string> files;
    if (narration.file && is_file(*narration.file)) files.push_back(*narration.file);
    for (const auto& [number, file] : narration.split) files.push_back(file);
    return files;
}

// The final folder: the export name, or the first free "name_N".
fs::path final_folder(const fs::path& parent, const std::string& name, ValidationReport& report) {
    const fs::path wanted = parent / name;
    if (!path_taken(wanted)) return wanted;
    for (int n = 2; n <= MAX_NAME_SUFFIX; ++n) {
        const fs::path candidate = parent / fmt::format("{}_{}", name, n);
        if (path_taken(candidate)) continue;
        report.info("EX_RENAME", fmt::format("'{}' already exists; exporting as '{}'", name,
                                             candidate.filename().string()));
        return candidate;
    }
    return wanted;  // every name taken: the move refuses to overwrite
}

fs::path work_folder(const fs::path& final_dir) {
    const std::string hex =
        QUuid::createUuid().toString(QUuid::Id128).left(8).toLower().toStdString();
    return final_dir.parent_path() / ("." + final_dir.filename().string() + ".partial-" + hex);
}

// Removes the work folder on every way out, exceptions included.
struct WorkFolderGuard {
    fs::path path;
    ~WorkFolderGuard() {
        // After a successful export the folder has been renamed away: nothing to do,
        // and its absence is no failure.
        if (!path_taken(path)) return;
        std::error_code ec;
        fs::remove_all(path, ec);
        if (ec)
            get_logger("velnor-fenzo.capcut")
                ->warn("Could not remove {}: {}", path.string(), ec.message());
    }
};

std::vector<CaptionSpec> captions_of(const Project& project) {
    std::vector<CaptionSpec> captions;
    for (const Subtitle& subtitle : project.subtitles) {
        const std::int64_t start = seconds_to_us(subtitle.start);
        captions.push_back(CaptionSpec{subtitle.text, start, seconds_to_us(subtitle.end) - start});
    }
    std::stable_sort(
        captions.begin(), captions.end(),
        [](const CaptionSpec& a, const CaptionSpec& b) { return a.start_us < b.start_us; });
    return captions;
}

}  // namespace

std::optional<std::string> export_name_problem(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return "The export name must be a folder name, not '" + name + "'";
    if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        return "The export name must not contain a path separator or '..': '" + name + "'";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "The export name must not contain control characters";
    // Windows refuses these device names as folder names, with any extension.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    stem = ascii::upper(stem);
    static const std::set<std::string> devices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    if (devices.count(stem))
        return "The export name '" + name + "' is reserved by Windows and cannot name a folder";
    return std::nullopt;
}

void rename_no_replace(const fs::path& from, const fs::path& to) {
    platform::rename_no_replace(from, to);
}

Exporter::Exporter(std::string backup_dir, ReplacerTools tools,
                   TemplateValidator template_validator, DraftValidator draft_validator,
                   TimelineConverter converter, DebugReporter debug_reporter)
    : backup_dir_(std::move(backup_dir)),
      tools_(std::move(tools)),
      template_validator_(template_validator),
      draft_validator_(draft_validator),
      converter_(converter),
      debug_reporter_(debug_reporter) {}

ExportResult Exporter::export_project(const Project& project, const ExportOptions& options,
                                      const ExportProgress& progress,
                                      const ExportCancelQuery& cancelled) const {
    ExportResult result;
    ValidationReport report;
    report.subject = "CapCut export";
    try {
        run_steps(project, options, progress, cancelled, result, report);
    } catch (const ExportCancelled&) {
        // The work folder went with the unwinding; nothing reached the output folder.
        get_logger("velnor-fenzo.capcut")->info("[export] Export cancelled");
        result.success = false;
        result.cancelled = true;
        result.output_dir.clear();
        result.debug_report.reset();
        report.info("EX_CANCELLED", "Export cancelled; nothing was written to the output folder");
    }
    result.report = report;
    result.finished = now_epoch_seconds();
    return result;
}

void Exporter::run_steps(const Project& project, const ExportOptions& options,
                         const ExportProgress& progress, const ExportCancelQuery& cancelled,
                         ExportResult& result, ValidationReport& report) const {
    auto log = get_logger("velnor-fenzo.capcut");
    const auto cancel_point = [&cancelled] {
        if (cancelled && cancelled()) throw ExportCancelled();
    };
    const auto announce = [&](const std::string& message, int percent) {
        log->info("[export] {}", message);
        if (progress) progress(message, percent);
    };
    const auto step = [&](const std::string& message, int percent) {
        cancel_point();
        announce(message, percent);
    };
    // Media copies are the long part of a large export: each one is a cancellation point.
    ReplacerTools tools = tools_;
    const MediaCopier copy = tools.copy ? tools.copy : MediaCopier(copy_media_file);
    tools.copy = [copy, cancel_point](const fs::path& from, const fs::path& to) {
        cancel_point();
        copy(from, to);
    };

    if (const auto problem = export_name_problem(options.export_name)) {
        report.error("EX_NAME", *problem);
        return;
    }

    step("Validating timeline...", 5);
    auto [clips, timeline_report] = converter_.convert(project);
    report = report.merged(timeline_report);
    if (!timeline_report.ok()) return;
    check_clip_sources(project, clips, report);
    if (!report.ok()) return;

    step("Validating template...", 12);
    const TemplateInfo info = template_validator_.validate(options.template_dir);
    report = report.merged(info.report);
    if (!info.report.ok()) return;

    const Narration narration = narration_sources(project, tools, report);
    check_narration_sources(project, narration_files(narration), report);
    if (!report.ok()) return;

    if (options.backup_template && !backup_dir_.empty()) {
        step("Backing up template...", 18);
        try {
            result.backup_path = DraftCloner::backup(options.template_dir, backup_dir_).string();
        } catch (const CloneError& e) {
            report.warning("EX_BACKUP", e.what());
        }
    }

    const fs::path final_dir =
        final_folder(absolute_folder(options.output_parent), options.export_name, report);
    const WorkFolderGuard work{work_folder(final_dir)};

    step("Cloning template project...", 30);
    try {
        DraftCloner::clone(options.template_dir, work.path, {}, cancelled);
        // The leading dot hides the work folder elsewhere; Windows needs the attribute.
        platform::set_hidden(work.path, true);
    } catch (const CloneError& e) {
        report.error("EX_CLONE", e.what());
        return;
    } catch (const fs::filesystem_error& e) {
        report.error("EX_CLONE", std::string("Clone failed: ") + e.what());
        return;
    }

    step("Replacing assets and timeline...", 55);
    try {
        DraftAnalyzer analyzer(work.path, final_dir);
        AssetReplacer replacer(analyzer, tools);
        replacer.replace(clips, narration.file, narration.length_us, final_dir.filename().string(),
                         report, narration.split, options.template_dir, options.music_volume,
                         options.loop_music, options.template_audio,
                         options.captions ? std::optional(captions_of(project)) : std::nullopt);
    } catch (const AnalyzerError& e) {
        report.error("EX_REPLACE", e.what());
        return;
    } catch (const ReplaceError& e) {
        report.error("EX_REPLACE", e.what());
        return;
    } catch (const std::system_error& e) {  // file-system errors, std::filesystem's included
        report.error("EX_REPLACE", e.what());
        return;
    }

    step("Validating exported project...", 82);
    const ValidationReport validation = draft_validator_.validate(work.path, final_dir);
    report = report.merged(validation);
    if (!validation.ok()) {
        report.error("EX_INVALID",
                     "Exported project failed validation; see the issues above. Nothing was "
                     "written to the output folder.");
        if (options.debug_mode)
            result.debug_report = debug_reporter_.build(work.path, options.template_dir, report);
        return;
    }

    cancel_point();  // the last one: after the move the draft is the user's
    if (path_taken(final_dir)) {
        report.error("EX_MOVE", "Target already exists (never overwritten): " + final_dir.string());
        return;
    }
    try {
        // The finished draft must show in CapCut and the file manager.
        platform::set_hidden(work.path, false);
        rename_no_replace(work.path, final_dir);
    } catch (const fs::filesystem_error& e) {
        report.error("EX_MOVE", e.what());
        return;
    }
    result.output_dir = final_dir.string();

    const std::string done =
        fmt::format("Exported {} clips to {}", clips.size(), final_dir.string());
    if (options.debug_mode) {
        announce("Building debug report...", 92);
        report.info("EX_DONE", done);
        result.debug_report = debug_reporter_.build(final_dir, options.template_dir, report);
    } else {
        report.info("EX_DONE", done);
    }
    announce("Export complete", 100);
    result.success = true;
}

}  // namespace vf
