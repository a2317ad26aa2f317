/*
 * Validates a template folder in stages and records every defect as a finding in the returned
 * TemplateInfo's report. validate stops early when the folder is absent, a required file is
 * missing or the draft cannot be loaded. Otherwise it runs the document, prototype, kept-media,
 * structure and version checks on one DraftAnalyzer and then fills in the descriptive fields. The
 * final status follows report.ok().
 */
#include "capcut/template_validator.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_layout.h"
#include "capcut/draft_shapes.h"
#include "capcut/draft_validator.h"
#include "capcut/json_values.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

const char* PROTO_IMAGE_MESSAGE =
    "Template contains no image/video clip to use as a prototype. Add at least one image clip "
    "to the template project inside CapCut, save it, then select it again.";
const char* PROTO_VIDEO_MESSAGE =
    "The template's main-track prototype is a video clip; exported images will be converted to "
    "photo clips automatically. For a 1:1 prototype, add a still image to the template's main "
    "track.";
const char* PROTO_AUDIO_MESSAGE =
    "Template contains no audio clip; narration audio cannot be exported. Add one audio clip to "
    "the template to enable it.";

// A missing key and a value that is not a whole number both give 0, so describe can fill width and
// height without further checks.
std::int64_t whole_or_zero(const Json& object, const char* key) {
    const Json* value = json_member(object, key);
    return value ? json_to_whole(*value).value_or(0) : 0;
}

// Returns 0.0 when the time cannot be read. The file_clock stamp is converted to system_clock
// first, so the result counts seconds from the system clock's epoch.
double modified_seconds(const fs::path& file) {
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec);
    if (ec) return 0.0;
    const auto sys = std::chrono::file_clock::to_sys(stamp);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

// Missing 'tracks', missing 'materials' or a meta root that is not an object are errors. A missing
// project id is only a warning.
void check_document(DraftAnalyzer& analyzer, ValidationReport& report) {
    const std::string& name = analyzer.draft_info_name();
    const Json* tracks = json_member(analyzer.draft(), "tracks");
    if (!tracks || !tracks->is_array()) report.error("TPL_TRACKS", name + " has no 'tracks' list");
    const Json* materials = json_member(analyzer.draft(), "materials");
    if (!materials || !materials->is_object())
        report.error("TPL_MATERIALS", name + " has no 'materials' object");
    if (analyzer.draft_id().empty()) report.warning("TPL_ID", name + " has no project 'id'");
    if (!analyzer.meta().is_object())
        report.error("TPL_META", "draft_meta_info.json root is not a JSON object");
}

void check_prototypes(DraftAnalyzer& analyzer, ValidationReport& report) {
    const auto image = analyzer.find_image_prototype();
    if (!image) {
        report.error("TPL_PROTO_IMAGE", PROTO_IMAGE_MESSAGE);
    } else {
        // A prototype whose material is not a photo type can still be used, so this case only
        // warns, and export converts the images.
        const Json* type = json_member(*image->material.material, "type");
        if (!type || !type->is_string() || !is_photo_type(type->get<std::string>()))
            report.warning("TPL_PROTO_VIDEO", PROTO_VIDEO_MESSAGE);
    }
    // Without a sound of its own, a template still gets its narration in the shape CapCut
    // writes for its version; only a version with no known shape leaves it out.
    if (!analyzer.find_audio_prototype() &&
        !(image && narration_shape(analyzer, *image->main_track, *image->segment)))
        report.warning("TPL_PROTO_AUDIO", PROTO_AUDIO_MESSAGE);
}

// The media an export keeps must exist, or the export refuses its result (PV_ASSET):
// the check says so first. The main track's own materials are replaced, so their files
// are not needed.
void check_kept_media(DraftAnalyzer& analyzer, ValidationReport& report) {
    // Without an image prototype there is no main track to separate replaced from kept media.
    // check_prototypes has already reported that case as an error.
    const auto image = analyzer.find_image_prototype();
    if (!image) return;
    std::unordered_set<std::string> replaced, kept;
    for (const SegmentRef& ref : analyzer.iter_segments()) {
        // Segments on the main track feed replaced and all other segments feed kept. Both the
        // direct material_id and every extra_material_refs entry are counted.
        auto& ids = ref.track == image->main_track ? replaced : kept;
        if (const Json* id = json_member(*ref.segment, "material_id"))
            ids.insert(json_id_text(*id));
        if (const Json* refs = json_member(*ref.segment, "extra_material_refs");
            refs && refs->is_array())
            for (const Json& extra : *refs) ids.insert(json_id_text(extra));
    }
    // After this, replaced holds only materials used on the main track alone. A material also used
    // on another track drops out of the set.
    for (const std::string& id : kept) replaced.erase(id);
    check_media_files(analyzer, report, replaced, false);
}

void check_kept_structure(DraftAnalyzer& analyzer, ValidationReport& report) {
    const auto image = analyzer.find_image_prototype();
    // nullptr is passed as the main track when the template has no image prototype.
    check_template_structure(analyzer, report, image ? image->main_track : nullptr);
}

void check_version(DraftAnalyzer& analyzer, ValidationReport& report) {
    if (analyzer.version_string().empty())
        report.warning("TPL_VERSION", "No version information found in draft");
    const Json* value = json_member(analyzer.draft(), "version");
    // A missing version counts as 0, and a value that is not a whole number gives nullopt. Both
    // skip the age check, so only a nonzero whole number below MIN_SUPPORTED_DRAFT_VERSION is an
    // error.
    const auto version = value ? json_to_whole(*value) : std::optional<std::int64_t>(0);
    if (version && *version != 0 && *version < MIN_SUPPORTED_DRAFT_VERSION)
        report.error("TPL_VERSION_OLD",
                     "Draft schema version " + std::to_string(*version) + " is too old");
}

void describe(DraftAnalyzer& analyzer, const fs::path& folder, TemplateInfo& info) {
    info.capcut_version = analyzer.version_string();
    const Json& canvas = analyzer.canvas();
    info.width = whole_or_zero(canvas, "width");
    info.height = whole_or_zero(canvas, "height");
    // A null ratio leaves info.ratio untouched.
    if (const Json* ratio = json_member(canvas, "ratio"); ratio && !ratio->is_null())
        info.ratio = json_id_text(*ratio);
    info.fps = analyzer.fps();
    info.last_modified = modified_seconds(analyzer.draft_info_path());
    info.size_bytes = folder_size(folder);
    // draft_name replaces the folder name that validate set only when the value is truthy.
    if (const Json* name = json_member(analyzer.meta(), "draft_name"); name && json_truthy(*name))
        info.name = json_id_text(*name);
}

}  // namespace

TemplateInfo TemplateValidator::validate(const fs::path& path) const {
    TemplateInfo info;
    // The subject keeps the path as given, while info.path and the fallback name come from the
    // absolute folder.
    info.report.subject = "Template: " + path.string();
    const fs::path folder = absolute_folder(path);
    info.path = folder.string();
    info.name = folder.filename().string();
    ValidationReport& report = info.report;
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (!fs::is_directory(folder, ec)) {
        report.error("TPL_MISSING", "Folder does not exist: " + path.string());
        info.status = TEMPLATE_MISSING;
        return info;
    }
    const auto missing = missing_required_files(folder);
    for (const auto& file : missing) report.error("TPL_FILE", "Required file missing: " + file);
    // Every missing file is reported before stopping, so one run lists them all.
    if (!missing.empty()) return info;
    // Held in an optional so that construction can sit inside the try block. An AnalyzerError
    // becomes a TPL_JSON finding instead of escaping.
    std::optional<DraftAnalyzer> analyzer;
    try {
        analyzer.emplace(folder);
    } catch (const AnalyzerError& e) {
        report.error("TPL_JSON", e.what());
        return info;
    }
    for (const auto& name : absent_known_folders(folder))
        report.warning("TPL_FOLDER",
                       "Folder '" + name + "/' not present (normal for some CapCut versions)");
    // The order of these calls is the order of their findings in the report.
    check_document(*analyzer, report);
    check_prototypes(*analyzer, report);
    check_kept_media(*analyzer, report);
    check_kept_structure(*analyzer, report);
    check_version(*analyzer, report);
    describe(*analyzer, folder, info);
    info.status = report.ok() ? TEMPLATE_OK : TEMPLATE_INVALID;
    get_logger("velnor-fenzo.capcut")->info("Template validated: {} -> {}", info.path, info.status);
    return info;
}

}  // namespace vf
