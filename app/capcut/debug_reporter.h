#pragma once
// The export's debug report: an inventory of a draft's ids, media paths and reference
// graph, its validation findings and its differences from the template, rendered as one
// self-contained HTML page.
#include <filesystem>
#include <optional>
#include <string>

#include "capcut/capcut_types.h"
#include "capcut/draft_validator.h"

namespace vf {

inline constexpr size_t DEBUG_IDS_PER_CATEGORY = 8;
inline constexpr size_t DEBUG_GRAPH_ROWS = 300;
inline constexpr size_t DEBUG_LIST_ITEMS = 500;

class DebugReporter {
public:
    DebugReporter() = default;
    explicit DebugReporter(DraftValidator validator) : validator_(validator) {}

    // `validation`: the export's combined report; without it the folder is validated.
    DebugReport build(const std::filesystem::path& export_dir, const std::string& template_dir = "",
                      const std::optional<ValidationReport>& validation = std::nullopt) const;
    std::string render_html(const DebugReport& report) const;
    // Writes the page (replacing any file there) and returns the path; failures throw.
    std::filesystem::path save_html(const DebugReport& report,
                                    const std::filesystem::path& path) const;

private:
    DraftValidator validator_;
};

// Text made safe for HTML: &, <, >, " and ' escaped.
std::string html_escape(const std::string& text);

}  // namespace vf
