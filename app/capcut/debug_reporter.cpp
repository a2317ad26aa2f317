#include "capcut/debug_reporter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <set>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_json.h"
#include "capcut/json_values.h"
#include "capcut/reference_resolver.h"
#include "utils/ascii.h"
#include "utils/log.h"
#include "utils/time_format.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 12> KNOWN_TOP_LEVEL = {
    "id",       "fps",       "name",        "config",      "tracks",      "version",
    "duration", "materials", "create_time", "new_version", "update_time", "canvas_config"};

constexpr const char* PAGE_HEAD =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>CapCut Export Debug Report</title>"
    "<style>body{font-family:-apple-system,Segoe UI,sans-serif;background:#1e1f24;color:#d8dae2;"
    "padding:24px;max-width:1100px;margin:auto}h1,h2{color:#fff} "
    "code{color:#8fc1ff;word-break:break-all}table{border-collapse:collapse;width:100%;margin:8px "
    "0}td,th{border:1px solid #3a3c46;padding:4px 8px;text-align:left;vertical-align:top}tr.error "
    "td{background:#4a2523} tr.warning td{background:#4a4023}.dim{color:#8a8d99}</style></head>"
    "<body>";

std::string text_or_empty(const Json* value) {
    if (!value || value->is_null()) return "";
    return json_id_text(*value);
}

std::string local_now() {
    return format_local_now("%Y-%m-%d %H:%M:%S");
}

std::string code(const std::string& text) {
    return "<code>" + html_escape(text) + "</code>";
}

std::string joined_codes(const std::vector<std::string>& items, size_t limit) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < limit; ++i) out += (i ? ", " : "") + items[i];
    return code(out);
}

std::string list_html(const std::vector<std::string>& items, const char* empty = "none") {
    if (items.empty()) return std::string("<p class='dim'>") + empty + "</p>";
    std::string out = "<ul>";
    const size_t shown = std::min(items.size(), DEBUG_LIST_ITEMS);
    for (size_t i = 0; i < shown; ++i) out += "<li>" + code(items[i]) + "</li>";
    out += "</ul>";
    if (items.size() > shown)
        out += fmt::format("<p class='dim'>... {} more</p>", items.size() - shown);
    return out;
}

std::string table_html(const std::vector<const char*>& headings,
                       const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
    std::string out = "<table><tr>";
    for (const char* heading : headings) out += std::string("<th>") + heading + "</th>";
    out += "</tr>";
    for (const auto& [row_class, cells] : rows) {
        out += row_class.empty() ? "<tr>" : "<tr class='" + row_class + "'>";
        for (const std::string& cell : cells) out += "<td>" + cell + "</td>";
        out += "</tr>";
    }
    return out + "</table>";
}

// Draft inventory: ids of the project, tracks and materials, media paths, references.
void fill_inventory(DraftAnalyzer& analyzer, DebugReport& report) {
    report.draft_uuid = analyzer.draft_id();
    for (const Json& track : analyzer.tracks()) {
        if (!track.is_object()) continue;
        const std::string id = text_or_empty(json_member(track, "id"));
        if (!id.empty()) report.timeline_uuids.push_back(id);
        const Json* segments = json_member(track, "segments");
        report.track_uuids.push_back(
            {id, text_or_empty(json_member(track, "type")),
             segments && segments->is_array() ? static_cast<std::int64_t>(segments->size()) : 0});
    }
    for (const auto& [category, list] : analyzer.materials().items()) {
        if (!list.is_array()) continue;
        std::vector<std::string> ids;
        for (const Json& material : list)
            if (material.is_object()) ids.push_back(text_or_empty(json_member(material, "id")));
        if (!ids.empty()) report.material_uuids.emplace_back(category, std::move(ids));
    }
    std::set<std::string> paths;
    for (const IndexedMaterial& entry : analyzer.material_index()) {
        const Json* path = json_member(*entry.material, "path");
        if (path && path->is_string() && !path->get_ref<const std::string&>().empty())
            paths.insert(path->get<std::string>());
    }
    report.asset_paths.assign(paths.begin(), paths.end());
    ReferenceResolver resolver(analyzer);
    report.reference_graph = resolver.referenced_ids();
    report.broken_references = resolver.broken_references();
    for (const auto& [key, value] : analyzer.draft().items())
        if (std::find_if(KNOWN_TOP_LEVEL.begin(), KNOWN_TOP_LEVEL.end(),
                         [&](const char* known) { return key == known; }) == KNOWN_TOP_LEVEL.end())
            report.unknown_top_level_keys.push_back(key);
    std::sort(report.unknown_top_level_keys.begin(), report.unknown_top_level_keys.end());
}

}  // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#x27;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

DebugReport DebugReporter::build(const fs::path& export_dir, const std::string& template_dir,
                                 const std::optional<ValidationReport>& validation) const {
    DebugReport report;
    report.export_dir = export_dir.string();
    report.template_dir = template_dir;
    std::optional<DraftAnalyzer> analyzer;
    try {
        analyzer.emplace(export_dir);
        fill_inventory(*analyzer, report);
    } catch (const std::exception& e) {
        DebugReport failed;
        failed.export_dir = report.export_dir;
        failed.template_dir = report.template_dir;
        failed.validation.subject = export_dir.string();
        failed.validation.error("DBG_LOAD", e.what());
        return failed;
    }
    report.validation = validation ? *validation : validator_.validate(export_dir);
    if (!template_dir.empty()) {
        try {
            const DraftAnalyzer original(template_dir);
            report.json_differences =
                DraftValidator::json_differences(original.draft(), analyzer->draft());
        } catch (const std::exception& e) {
            report.json_differences = {fmt::format("(diff unavailable: {})", e.what())};
        }
    }
    return report;
}

std::string DebugReporter::render_html(const DebugReport& report) const {
    const bool valid = report.validation.ok();
    std::string page = PAGE_HEAD;
    page += fmt::format(
        "<h1>CapCut Export Debug Report</h1><p><b>Status:</b> <span style='color:{}'>{}</span><br>"
        "<b>Exported:</b> <code>{}</code><br><b>Template:</b> <code>{}</code><br><b>Generated:</b> "
        "{}</p>",
        valid ? "#3fa66a" : "#e06c60", valid ? "VALID" : "INVALID", html_escape(report.export_dir),
        report.template_dir.empty() ? "\u2014" : html_escape(report.template_dir), local_now());
    auto section = [&](const char* title, const std::string& body) {
        page += std::string("<h2>") + title + "</h2>\n" + body + "\n";
    };

    section("Project UUID",
            "<p>" + (report.draft_uuid.empty() ? std::string("\u2014") : code(report.draft_uuid)) +
                "</p>");

    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    for (const DebugTrack& track : report.track_uuids)
        rows.push_back(
            {"", {code(track.id), html_escape(track.type), std::to_string(track.segments)}});
    section("Tracks", table_html({"Track UUID", "Type", "Segments"}, rows));

    auto categories = report.material_uuids;
    std::sort(categories.begin(), categories.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.clear();
    for (const auto& [category, ids] : categories) {
        std::string cell = joined_codes(ids, DEBUG_IDS_PER_CATEGORY);
        if (ids.size() > DEBUG_IDS_PER_CATEGORY) cell += " ...";
        rows.push_back({"", {html_escape(category), std::to_string(ids.size()), cell}});
    }
    section("Material UUIDs", table_html({"Category", "Count", "Ids"}, rows));
    section("Asset paths", list_html(report.asset_paths));

    rows.clear();
    for (size_t i = 0; i < report.reference_graph.size() && i < DEBUG_GRAPH_ROWS; ++i) {
        const auto& [segment, refs] = report.reference_graph[i];
        rows.push_back({"", {code(segment), joined_codes(refs, refs.size())}});
    }
    section("Reference graph (segment \u2192 materials)",
            table_html({"Segment", "References"}, rows));
    section("Broken references", list_html(report.broken_references));
    section("Unknown top-level properties (preserved)", list_html(report.unknown_top_level_keys));

    std::string findings;
    if (report.validation.issues.empty()) {
        findings =
            "<table><tr><th>Level</th><th>Code</th><th>Message</th></tr>"
            "<tr><td colspan=3>No issues</td></tr></table>";
    } else {
        rows.clear();
        for (const ValidationIssue& issue : report.validation.issues)
            rows.push_back(
                {ascii::lower(to_string(issue.level)),
                 {to_string(issue.level), html_escape(issue.code), html_escape(issue.message)}});
        findings = table_html({"Level", "Code", "Message"}, rows);
    }
    section("Validation report", findings);
    section("JSON differences (template vs exported draft_info.json)",
            list_html(report.json_differences, "no differences recorded"));
    return page + "</body></html>";
}

fs::path DebugReporter::save_html(const DebugReport& report, const fs::path& path) const {
    write_file_atomic(path, render_html(report));
    get_logger("velnor-fenzo.capcut")->info("Debug report saved: {}", path.string());
    return path;
}

}  // namespace vf
