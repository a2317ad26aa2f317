// The last steps of a replacement: paths into the template redirected to the export's
// own copy, the draft's duration, and the meta document with its media list.
#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/draft_entries.h"
#include "capcut/draft_json.h"
#include "capcut/draft_layout.h"
#include "capcut/json_values.h"
#include "utils/log.h"
#include "utils/path_rules.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

std::int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The meta media kind of a material, "" for materials the media list leaves out.
std::string media_kind(const std::string& category, const Json& material) {
    if (category == "audios") return "music";
    if (category != "videos") return "";
    const std::string type = member_text(material, "type");
    if (is_photo_type(type)) return "photo";
    return type == "video" ? "video" : "";
}

}  // namespace

void AssetReplacer::repoint_template_paths(const std::string& template_dir) {
    // CapCut writes either separator on Windows, and the drive letter in either case.
    const std::string folder = absolute_folder(template_dir).string();
    const std::string final_dir = analyzer_.final_dir().string();
    int repointed = 0;
    for (const IndexedMaterial& entry : analyzer_.material_index()) {
        Json* path = json_member(*entry.material, "path");
        if (!path || !path->is_string()) continue;
        const std::string& text = path->get_ref<const std::string&>();
        const std::optional<std::string> rest = path_below(text, folder);
        if (!rest) continue;
        *path = final_dir + fs::path::preferred_separator + *rest;
        ++repointed;
    }
    if (repointed > 0)
        get_logger("velnor-fenzo.capcut")
            ->info("Repointed {} template paths to the export", repointed);
}

std::int64_t AssetReplacer::update_duration(const std::vector<ClipSpec>& clips,
                                            std::int64_t audio_duration_us) {
    std::int64_t duration = audio_duration_us;
    for (const ClipSpec& clip : clips) duration = std::max(duration, clip.end_us());
    for (const SegmentRef& ref : analyzer_.iter_segments()) {
        const Json* range = json_member(*ref.segment, "target_timerange");
        if (!range || !range->is_object()) continue;
        const Json* start = json_member(*range, "start");
        const Json* length = json_member(*range, "duration");
        const auto s = start ? json_to_whole(*start) : std::nullopt;
        const auto d = length ? json_to_whole(*length) : std::nullopt;
        if (s && d) duration = std::max(duration, *s + *d);
    }
    set_if_present(analyzer_.draft(), "duration", duration);
    return duration;
}

void AssetReplacer::update_meta(const std::string& export_name, std::int64_t duration_us) {
    Json& meta = analyzer_.meta();
    if (!meta.is_object()) return;
    const std::int64_t now = now_us();
    const fs::path& final_dir = analyzer_.final_dir();
    set_if_present(meta, "draft_name", export_name);
    if (Json* fold = json_member(meta, "draft_fold_path"); fold && fold->is_string())
        *fold = final_dir.string();
    if (Json* root = json_member(meta, "draft_root_path"); root && root->is_string())
        *root = final_dir.parent_path().string();
    if (Json* id = json_member(meta, "draft_id"); id && id->is_string())
        *id = new_id_like(id->get<std::string>());
    set_if_present(meta, "tm_draft_create", now);
    set_if_present(meta, "tm_draft_modified", now);
    set_if_present(meta, "tm_duration", duration_us);
    rebuild_meta_materials(now);
}

std::string AssetReplacer::absolute_media_path(const std::string& stored) const {
    std::string rest = stored;
    if (const size_t mark = stored.rfind(PLACEHOLDER_MARK); mark != std::string::npos) {
        rest = stored.substr(mark + 2);
        const size_t start = rest.find_first_not_of("/\\");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
    }
    if (fs::path(rest).is_absolute()) return rest;
    return (analyzer_.final_dir() / fs::path(rest).make_preferred()).string();
}

void AssetReplacer::rebuild_meta_materials(std::int64_t now) {
    Json* groups = json_member(analyzer_.meta(), "draft_materials");
    if (!groups || !groups->is_array()) return;

    struct Used {
        std::string path;
        std::string kind;
        const Json* material;
    };
    std::vector<Used> used;
    std::unordered_map<std::string, bool> present;  // media key of a used path -> listed
    for (const IndexedMaterial& entry : analyzer_.material_index()) {
        const std::string stored = member_text(*entry.material, "path");
        const std::string kind = media_kind(entry.category, *entry.material);
        if (stored.empty() || kind.empty()) continue;
        std::string path = absolute_media_path(stored);
        if (present.emplace(media_key(path), false).second)
            used.push_back({std::move(path), kind, entry.material});
    }
    std::unordered_set<std::string> dropped_items;
    std::vector<std::string> added_items;

    struct Proto {
        Json item;
        size_t group;
    };
    std::unordered_map<std::string, Proto> protos;  // metetype -> first item with a file
    for (size_t g = 0; g < groups->size(); ++g) {
        Json& group = (*groups)[g];
        Json* value = json_member(group, "value");
        if (!group.is_object() || !value || !value->is_array()) continue;
        Json kept = Json::array();
        for (Json& item : *value) {
            const std::string file =
                item.is_object() ? member_text(item, "file_Path") : std::string();
            if (file.empty()) {
                kept.push_back(std::move(item));
                continue;
            }
            const Json* type = json_member(item, "metetype");
            const std::string kind =
                type ? (type->is_string() ? type->get<std::string>() : json_id_text(*type)) : "";
            if (!protos.count(kind)) protos.emplace(kind, Proto{item, g});
            if (auto it = present.find(media_key(file)); it != present.end()) {
                it->second = true;
                kept.push_back(std::move(item));
            } else if (const Json* id = json_member(item, "id")) {
                dropped_items.insert(json_id_text(*id));
            }
        }
        *value = std::move(kept);
    }

    for (const Used& use : used) {
        auto it = protos.find(use.kind);
        if (present[media_key(use.path)] || it == protos.end()) continue;
        Json item = clone_entry(it->second.item);
        if (const Json* id = json_member(item, "id")) added_items.push_back(json_id_text(*id));
        item["file_Path"] = use.path;
        set_if_present(item, "extra_info", file_name_of(use.path));
        set_if_present(item, "md5", "");
        for (const char* side : {"width", "height"}) {
            const Json* value = json_member(*use.material, side);
            if (value && value->is_number_integer()) set_if_present(item, side, *value);
        }
        const Json* length = json_member(*use.material, "duration");
        if (use.kind != "photo" && length && length->is_number_integer()) {
            set_if_present(item, "duration", *length);
            if (Json* range = json_member(item, "roughcut_time_range");
                range && range->is_object()) {
                (*range)["start"] = 0;
                (*range)["duration"] = *length;
            }
        }
        set_if_present(item, "create_time", now / MICROS);
        set_if_present(item, "import_time", now / MICROS);
        set_if_present(item, "import_time_ms", now);
        (*json_member((*groups)[it->second.group], "value")).push_back(std::move(item));
        present[media_key(use.path)] = true;
    }
    update_virtual_store(dropped_items, added_items);
}

std::string AssetReplacer::media_key(const std::string& path) const {
    // A placeholder path, "./name" and an absolute path can all name one file.
    return fs::path(absolute_media_path(path)).lexically_normal().generic_string();
}

void AssetReplacer::update_virtual_store(const std::unordered_set<std::string>& dropped,
                                         const std::vector<std::string>& added) {
    // CapCut's media bin lists the meta media items by id: it follows the new list.
    const fs::path path = analyzer_.draft_dir() / VIRTUAL_STORE_NAME;
    std::error_code ec;
    if ((dropped.empty() && added.empty()) || !fs::is_regular_file(path, ec)) return;
    Json store;
    try {
        store = load_draft_json(path);
    } catch (const AnalyzerError& e) {
        get_logger("velnor-fenzo.capcut")
            ->warn("{} left unchanged: {}", VIRTUAL_STORE_NAME, e.what());
        return;
    }
    Json* groups = json_member(store, "draft_virtual_store");
    if (!groups || !groups->is_array()) return;
    for (Json& group : *groups) {
        Json* value = json_member(group, "value");
        if (!value || !value->is_array()) continue;
        Json kept = Json::array();
        std::optional<Json> entry_shape;
        for (Json& entry : *value) {
            const Json* child = json_member(entry, "child_id");
            if (!child) {
                kept.push_back(std::move(entry));
                continue;
            }
            if (!entry_shape) entry_shape = entry;
            if (!dropped.count(json_id_text(*child))) kept.push_back(std::move(entry));
        }
        const Json* type = json_member(group, "type");
        if (entry_shape || (type && json_to_whole(*type).value_or(-1) == 1)) {
            for (const std::string& id : added) {
                Json entry = entry_shape.value_or(Json{{"child_id", ""}, {"parent_id", ""}});
                entry["child_id"] = id;
                set_if_present(entry, "parent_id", "");
                kept.push_back(std::move(entry));
            }
        }
        *value = std::move(kept);
    }
    save_draft_json(path, store);
}

}  // namespace vf
