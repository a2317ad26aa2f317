#include "capcut/draft_validator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <unordered_set>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_layout.h"
#include "capcut/json_values.h"
#include "capcut/reference_resolver.h"
#include "capcut/report_digest.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 5> MEDIA_CATEGORIES = {"videos", "audios", "images", "photos",
                                                         "sound"};
constexpr std::array<const char*, 3> UNUSED_CATEGORIES = {"videos", "audios", "images"};

// CapCut rounds each time to whole microseconds, so the overlap a transition leaves
// can exceed the transition's stored duration by a microsecond or two.
constexpr std::int64_t TRANSITION_ROUNDING_US = 2;

bool contains(const auto& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The longest overlap that the segment's own overlapping transitions account for.
// CapCut 1.5.0 starts the next clip earlier by the length of such a transition.
std::int64_t transition_overlap_us(DraftAnalyzer& analyzer, const Json& segment) {
    std::int64_t longest = 0;
    for (const MaterialRef& extra : analyzer.segment_extras(segment)) {
        if (extra.category != "transitions") continue;
        const Json* overlap = json_member(*extra.material, "is_overlap");
        const Json* duration = json_member(*extra.material, "duration");
        if (!overlap || !overlap->is_boolean() || !overlap->get<bool>() || !duration) continue;
        longest = std::max(longest, json_to_whole(*duration).value_or(0));
    }
    return longest;
}

void check_segments(DraftAnalyzer& analyzer, const Json& segments, size_t t,
                    ValidationReport& report) {
    std::int64_t previous_end = -1;
    const Json* previous = nullptr;
    for (size_t s = 0; s < segments.size(); ++s) {
        const Json& segment = segments[s];
        const std::string label = "track #" + std::to_string(t) + " segment #" + std::to_string(s);
        if (!segment.is_object()) {
            report.error("PV_SEGMENT", label + " is not an object");
            continue;
        }
        const Json* id = json_member(segment, "id");
        if (!id || !json_truthy(*id)) report.error("PV_SEGMENT_ID", label + " has no id");
        const Json* range = json_member(segment, "target_timerange");
        if (!range || !range->is_object()) {
            report.error("PV_TIMERANGE", label + " has no target_timerange");
            continue;
        }
        const Json* start_value = json_member(*range, "start");
        const Json* duration_value = json_member(*range, "duration");
        const auto start =
            start_value ? json_to_whole(*start_value) : std::optional<std::int64_t>(-1);
        const auto duration =
            duration_value ? json_to_whole(*duration_value) : std::optional<std::int64_t>(-1);
        if (!start || !duration) {
            report.error("PV_TIMERANGE", label + " has non-numeric timerange");
            continue;
        }
        if (*start < 0 || *duration <= 0) {
            report.error("PV_TIMERANGE",
                         label + " has invalid timerange (start=" + std::to_string(*start) +
                             ", duration=" + std::to_string(*duration) + ")");
            continue;
        }
        if (*start < previous_end) {
            const std::string message = label + " overlaps the previous segment";
            const std::int64_t allowed = previous ? transition_overlap_us(analyzer, *previous) : 0;
            if (allowed > 0 && previous_end - *start <= allowed + TRANSITION_ROUNDING_US)
                report.warning("PV_OVERLAP", message);
            else
                report.error("PV_OVERLAP", message);
        }
        previous_end = *start + *duration;
        previous = &segment;
    }
}

void check_tracks(DraftAnalyzer& analyzer, ValidationReport& report,
                  const Json* replaced_track = nullptr) {
    Json& tracks = analyzer.tracks();
    for (size_t t = 0; t < tracks.size(); ++t) {
        const Json& track = tracks[t];
        const std::string label = "Track #" + std::to_string(t);
        if (!track.is_object()) {
            report.error("PV_TRACK", label + " is not an object");
            continue;
        }
        const Json* id = json_member(track, "id");
        if (!id || !is_nonempty_text(*id)) report.error("PV_TRACK_ID", label + " has no id");
        const Json* segments = json_member(track, "segments");
        if (!segments || segments->is_null() || &track == replaced_track) continue;
        if (!segments->is_array()) {
            report.error("PV_SEGMENTS", label + " segments is not a list");
            continue;
        }
        check_segments(analyzer, *segments, t, report);
    }
}

void check_materials(DraftAnalyzer& analyzer, ValidationReport& report) {
    std::unordered_set<std::string> seen;
    for (const auto& [category, list] : analyzer.materials().items()) {
        if (!list.is_array()) {
            report.error("PV_MAT_CAT", "Material category '" + category + "' is not a list");
            continue;
        }
        for (const Json& entry : list) {
            if (!entry.is_object()) {
                report.error("PV_MAT", "Material in '" + category + "' is not an object");
                continue;
            }
            const Json* id = json_member(entry, "id");
            if (!id || !is_nonempty_text(*id)) {
                report.error("PV_MAT_ID", "Material in '" + category + "' has no id");
                continue;
            }
            if (!seen.insert(id->get<std::string>()).second)
                report.error("PV_MAT_DUP", "Duplicate material id: " + id->get<std::string>());
        }
    }
}

void check_broken_references(ReferenceResolver& resolver, ValidationReport& report) {
    for (const std::string& id : resolver.broken_references())
        report.error("PV_REF", "Broken reference: " + id + " is referenced but not defined");
}

void check_references(DraftAnalyzer& analyzer, ValidationReport& report) {
    ReferenceResolver resolver(analyzer);
    check_broken_references(resolver, report);
    size_t reported = 0;
    for (const auto& [category, id] : resolver.unused_materials()) {
        if (!contains(UNUSED_CATEGORIES, category)) continue;
        if (reported++ >= MAX_UNUSED_FINDINGS) break;
        report.warning("PV_UNUSED", "Unused asset material: " + category + "/" + id);
    }
}

std::string shown_name(const Json& material, const std::string& id) {
    for (const char* key : {"material_name", "name"})
        if (const Json* value = json_member(material, key); value && is_nonempty_text(*value))
            return value->get<std::string>();
    return id;
}

}  // namespace

void check_media_files(DraftAnalyzer& analyzer, ValidationReport& report,
                       const std::unordered_set<std::string>& skipped, bool cache_warnings) {
    for (const IndexedMaterial& m : analyzer.material_index()) {
        if (skipped.count(m.id)) continue;
        const Json* path = json_member(*m.material, "path");
        if (!path || !is_nonempty_text(*path)) continue;
        const std::string& stored = path->get_ref<const std::string&>();
        const std::string local =
            translate_final_path(stored, analyzer.final_dir(), analyzer.draft_dir());
        std::error_code ec;
        const fs::path file = resolve_media_path(local, analyzer.draft_dir());
        if (fs::is_regular_file(file, ec)) continue;
        // A drive letter names another computer's disk: shown as written, not joined to
        // the draft folder as if it were relative.
        const bool foreign = local.size() > 2 &&
                             std::isalpha(static_cast<unsigned char>(local[0])) &&
                             local[1] == ':' && (local[2] == '/' || local[2] == '\\');
        // The path as this computer would look for it: CapCut's placeholder for the draft
        // folder means nothing to a reader.
        const std::string name = shown_name(*m.material, m.id);
        if (is_media_category(m.category))
            report.error("PV_ASSET", missing_file_message(MISSING_ASSET, m.category, name,
                                                          foreign ? fs::path(local) : file));
        else if (cache_warnings)
            report.warning("PV_ASSET_CACHE",
                           missing_file_message(MISSING_CACHE, m.category, name,
                                                foreign ? fs::path(local) : file));
    }
}

void check_template_structure(DraftAnalyzer& analyzer, ValidationReport& report,
                              const Json* replaced_track) {
    check_tracks(analyzer, report, replaced_track);
    check_materials(analyzer, report);
    ReferenceResolver resolver(analyzer);
    check_broken_references(resolver, report);
}

namespace {

void check_structure(DraftAnalyzer& analyzer, ValidationReport& report) {
    const Json* tracks = json_member(analyzer.draft(), "tracks");
    if (!tracks || !tracks->is_array())
        report.error("PV_TRACKS", "draft_info.json has no 'tracks' list");
    const Json* materials = json_member(analyzer.draft(), "materials");
    if (!materials || !materials->is_object())
        report.error("PV_MATERIALS", "draft_info.json has no 'materials' object");
    if (analyzer.draft_id().empty()) report.warning("PV_UUID", "Project has no id");
    if (analyzer.duration_us() <= 0) report.warning("PV_DURATION", "Project duration is zero");
}

// The seven kinds of the comparison: whole and floating numbers differ.
int kind_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return 0;
        case Json::value_t::boolean:
            return 1;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return 2;
        case Json::value_t::number_float:
            return 3;
        case Json::value_t::string:
            return 4;
        case Json::value_t::array:
            return 5;
        case Json::value_t::object:
            return 6;
        default:
            return 7;
    }
}

void differences(const Json& a, const Json& b, const std::string& at, size_t limit,
                 std::vector<std::string>& out) {
    if (out.size() >= limit) return;
    if (kind_of(a) != kind_of(b)) {
        out.push_back(at + ": type changed");
        return;
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key())) out.push_back(at + "." + it.key() + ": removed");
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) out.push_back(at + "." + it.key() + ": added");
        for (auto it = a.begin(); it != a.end(); ++it)
            if (const auto other = b.find(it.key()); other != b.end())
                differences(*it, *other, at + "." + it.key(), limit, out);
    } else if (a.is_array()) {
        if (a.size() != b.size())
            out.push_back(at + ": list length " + std::to_string(a.size()) + " -> " +
                          std::to_string(b.size()));
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            differences(a[i], b[i], at + "[" + std::to_string(i) + "]", limit, out);
    } else if (a != b) {
        out.push_back(at + ": value changed");
    }
}

}  // namespace

bool is_media_category(const std::string& category) {
    return contains(MEDIA_CATEGORIES, category);
}

ValidationReport DraftValidator::validate(const fs::path& draft_dir,
                                          const std::optional<fs::path>& final_dir) const {
    ValidationReport report;
    report.subject = "Project: " + draft_dir.string();
    std::error_code ec;
    if (!fs::is_directory(draft_dir, ec)) {
        report.error("PV_DIR", "Folder does not exist: " + draft_dir.string());
        return report;
    }
    const auto missing = missing_required_files(draft_dir);
    for (const auto& file : missing) report.error("PV_FILE", "Required file missing: " + file);
    if (!missing.empty()) return report;
    std::optional<DraftAnalyzer> analyzer;
    try {
        analyzer.emplace(draft_dir, final_dir);
    } catch (const AnalyzerError& e) {
        report.error("PV_JSON", e.what());
        return report;
    }
    for (const auto& folder : absent_known_folders(draft_dir))
        report.warning("PV_FOLDER", "Folder '" + folder + "/' not present");
    check_structure(*analyzer, report);
    check_tracks(*analyzer, report);
    check_materials(*analyzer, report);
    check_references(*analyzer, report);
    check_media_files(*analyzer, report);
    if (analyzer->version_string().empty())
        report.warning("PV_VERSION", "No version information present");
    get_logger("velnor-fenzo.capcut")->info("{}", report.summary());
    return report;
}

std::vector<std::string> DraftValidator::json_differences(const Json& template_doc,
                                                          const Json& exported,
                                                          const std::string& path, size_t limit) {
    std::vector<std::string> out;
    differences(template_doc, exported, path, limit, out);
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::int64_t folder_size(const fs::path& path) {
    std::int64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec)) continue;
        const auto size = it->file_size(entry_ec);
        if (!entry_ec) total += static_cast<std::int64_t>(size);
    }
    return total;
}

}  // namespace vf
