#pragma once
// One export from a project to a finished CapCut draft folder: validate the timeline and
// the template, back the template up, clone it into a hidden work folder, rewrite it,
// validate the result and only then rename it into place. A draft with errors is never
// delivered, an existing folder never overwritten, and the work folder always removed.
#include <functional>
#include <optional>
#include <string>

#include "capcut/capcut_types.h"
#include "capcut/debug_reporter.h"
#include "capcut/draft_validator.h"
#include "capcut/template_validator.h"
#include "capcut/timeline_converter.h"
#include "capcut/video_fitting.h"
#include "models/project.h"

namespace vf {

// Message and whole-number percentage of one step.
using ExportProgress = std::function<void(const std::string& message, int percent)>;
// Asked between the steps and before every file copy, from the exporting thread; true
// stops the export and leaves nothing of it behind.
using ExportCancelQuery = std::function<bool()>;

// Highest suffix tried when the export's folder name is taken ("name_2" ... "name_999").
inline constexpr int MAX_NAME_SUFFIX = 999;

// Why a name cannot be the export's folder name (a path separator, "..", a control
// character, a name Windows reserves for a device), or nothing when it can.
std::optional<std::string> export_name_problem(const std::string& name);

class Exporter {
public:
    // `backup_dir`: where template backups go; "" takes none.
    explicit Exporter(std::string backup_dir = {}, ReplacerTools tools = ReplacerTools::system(),
                      TemplateValidator template_validator = {},
                      DraftValidator draft_validator = {}, TimelineConverter converter = {},
                      DebugReporter debug_reporter = {});

    // Every foreseen failure ends as `success` false with error findings; anything else
    // is let through (with the work folder already removed). A cancelled export ends as
    // `cancelled`, with neither a draft nor a work folder left; once the finished draft
    // has been moved into place it is no longer cancelled.
    ExportResult export_project(const Project& project, const ExportOptions& options,
                                const ExportProgress& progress = {},
                                const ExportCancelQuery& cancelled = {}) const;

private:
    void run_steps(const Project& project, const ExportOptions& options,
                   const ExportProgress& progress, const ExportCancelQuery& cancelled,
                   ExportResult& result, ValidationReport& report) const;

    std::string backup_dir_;
    ReplacerTools tools_;
    TemplateValidator template_validator_;
    DraftValidator draft_validator_;
    TimelineConverter converter_;
    DebugReporter debug_reporter_;
};

// Renames a folder to a name that must not exist; never replaces anything there.
void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vf
