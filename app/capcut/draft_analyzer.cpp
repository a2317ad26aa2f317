#include "capcut/draft_analyzer.h"

#include <algorithm>
#include <system_error>

#include "capcut/capcut_types.h"
#include "capcut/draft_json.h"
#include "capcut/draft_layout.h"
#include "capcut/json_values.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

Json parse_loaded(const std::string& bytes, const fs::path& path) {
    return parse_json_document(bytes, path.filename().string());
}

std::string read_document(const fs::path& path) {
    try {
        return read_file_bytes(path);
    } catch (const std::system_error& e) {
        throw AnalyzerError("Cannot read " + path.filename().string() + ": " + e.code().message());
    }
}

// The bytes to write for a document: its original bytes when it still holds what was
// read (so documents other tools wrote with indentation or escapes survive untouched),
// else the compact form.
std::string bytes_to_write(const Json& document, const std::string& original) {
    std::string compact = dump_compact(document);
    if (compact == original) return compact;
    try {
        if (dump_compact(parse_json_document(original, "")) == compact) return original;
    } catch (const AnalyzerError&) {
    }
    return compact;
}

std::string text_member(const Json& object, const char* key) {
    const Json* value = json_member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

DraftAnalyzer::DraftAnalyzer(const fs::path& draft_dir, const std::optional<fs::path>& final_dir)
    : draft_dir_(absolute_folder(draft_dir)),
      final_dir_(final_dir ? absolute_folder(*final_dir) : draft_dir_),
      draft_info_name_(vf::draft_info_name(draft_dir_)),
      draft_info_path_(draft_dir_ / draft_info_name_),
      meta_path_(draft_dir_ / DRAFT_META) {
    draft_bytes_ = read_document(draft_info_path_);
    draft_ = parse_loaded(draft_bytes_, draft_info_path_);
    meta_bytes_ = read_document(meta_path_);
    meta_ = parse_loaded(meta_bytes_, meta_path_);
    if (!draft_.is_object()) throw AnalyzerError(draft_info_name_ + " root is not a JSON object");
    find_mirrors();
}

void DraftAnalyzer::find_mirrors() {
    std::vector<fs::path> folders{draft_dir_};
    std::error_code ec;
    const fs::path timelines = draft_dir_ / "Timelines";
    if (fs::is_directory(timelines, ec)) {
        std::vector<fs::path> subs;
        for (fs::directory_iterator it(timelines, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (it->is_directory(type_ec)) subs.push_back(it->path());
        }
        std::sort(subs.begin(), subs.end(),
                  [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
        folders.insert(folders.end(), subs.begin(), subs.end());
    }
    for (const fs::path& folder : folders) {
        for (const char* name : DRAFT_INFO_MIRROR_NAMES) {
            const fs::path candidate = folder / name;
            std::error_code c_ec;
            if (candidate == draft_info_path_ || !fs::is_regular_file(candidate, c_ec)) continue;
            const auto size = fs::file_size(candidate, c_ec);
            if (c_ec || size != draft_bytes_.size()) continue;
            try {
                if (read_file_bytes(candidate) == draft_bytes_) mirrors_.push_back(candidate);
            } catch (const std::system_error&) {
            }
        }
    }
}

Json& DraftAnalyzer::materials() {
    if (Json* m = json_member(draft_, "materials"); m && m->is_object()) return *m;
    if (!detached_materials_.is_object() || !detached_materials_.empty())
        detached_materials_ = Json::object();
    return detached_materials_;
}

Json& DraftAnalyzer::tracks() {
    if (Json* t = json_member(draft_, "tracks"); t && t->is_array()) return *t;
    if (!detached_tracks_.is_array() || !detached_tracks_.empty()) detached_tracks_ = Json::array();
    return detached_tracks_;
}

std::vector<Json*> DraftAnalyzer::tracks_of_type(const std::string& type) {
    std::vector<Json*> out;
    for (Json& track : tracks()) {
        const Json* t = json_member(track, "type");
        if (t && t->is_string() && t->get_ref<const std::string&>() == type) out.push_back(&track);
    }
    return out;
}

void DraftAnalyzer::build_index() {
    slots_.clear();
    slot_of_.clear();
    for (auto& [category, list] : materials().items()) {
        if (!list.is_array()) continue;
        for (size_t i = 0; i < list.size(); ++i) {
            const Json* id = json_member(list[i], "id");
            if (!id || !id->is_string()) continue;
            Slot slot{id->get<std::string>(), category, i};
            if (auto it = slot_of_.find(slot.id); it != slot_of_.end()) {
                slots_[it->second] = std::move(slot);
            } else {
                slot_of_.emplace(slot.id, slots_.size());
                slots_.push_back(std::move(slot));
            }
        }
    }
    indexed_ = true;
}

void DraftAnalyzer::invalidate() {
    indexed_ = false;
    slots_.clear();
    slot_of_.clear();
}

// The material a slot names, or nullptr when the document changed under the index.
Json* DraftAnalyzer::resolve(const Slot& slot) {
    Json* list = json_member(materials(), slot.category.c_str());
    if (!list || !list->is_array() || slot.position >= list->size()) return nullptr;
    Json& material = (*list)[slot.position];
    const Json* id = json_member(material, "id");
    if (!id || !id->is_string() || id->get_ref<const std::string&>() != slot.id) return nullptr;
    return &material;
}

std::vector<IndexedMaterial> DraftAnalyzer::material_index() {
    if (!indexed_) build_index();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<IndexedMaterial> out;
        out.reserve(slots_.size());
        for (const Slot& slot : slots_) {
            Json* material = resolve(slot);
            if (!material) break;
            out.push_back({slot.id, slot.category, material});
        }
        if (out.size() == slots_.size()) return out;
        build_index();  // changed without invalidate(): never hand out a stale entry
    }
    return {};
}

std::optional<MaterialRef> DraftAnalyzer::material_by_id(const std::string& id) {
    if (!indexed_) build_index();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = slot_of_.find(id);
        if (it == slot_of_.end()) return std::nullopt;
        const Slot& slot = slots_[it->second];
        if (Json* material = resolve(slot)) return MaterialRef{slot.category, material};
        build_index();
    }
    return std::nullopt;
}

std::vector<SegmentRef> DraftAnalyzer::iter_segments() {
    std::vector<SegmentRef> out;
    for (Json& track : tracks()) {
        Json* segments = json_member(track, "segments");
        if (!segments || !segments->is_array()) continue;
        for (Json& segment : *segments)
            if (segment.is_object()) out.push_back({&track, &segment});
    }
    return out;
}

Json* DraftAnalyzer::main_video_track() {
    const std::vector<Json*> video = tracks_of_type("video");
    for (Json* track : video) {
        const Json* flag = json_member(*track, "flag");
        if (!flag || json_to_whole(*flag).value_or(-1) == 0) return track;
    }
    return video.empty() ? nullptr : video.front();
}

std::optional<Prototype> DraftAnalyzer::first_visual_clip(Json* track) {
    std::optional<Prototype> video;
    Json* segments = json_member(*track, "segments");
    if (!segments || !segments->is_array()) return std::nullopt;
    for (Json& segment : *segments) {
        const Json* ref = json_member(segment, "material_id");
        if (!ref) continue;
        const auto found = material_by_id(json_id_text(*ref));
        if (!found) continue;
        const std::string type = text_member(*found->material, "type");
        if (is_photo_type(type)) return Prototype{track, &segment, *found};
        if (type == "video" && !video) video = Prototype{track, &segment, *found};
    }
    return video;
}

std::optional<Prototype> DraftAnalyzer::find_image_prototype() {
    Json* main = main_video_track();
    if (!main) return std::nullopt;
    if (auto found = first_visual_clip(main)) {
        found->main_track = main;
        return found;
    }
    std::optional<Prototype> fallback;
    for (Json* track : tracks_of_type("video")) {
        if (track == main) continue;
        auto found = first_visual_clip(track);
        if (!found) continue;
        const bool still = is_photo_type(text_member(*found->material.material, "type"));
        if (still || !fallback) fallback = found;
        if (still) break;
    }
    if (fallback) fallback->main_track = main;
    return fallback;
}

std::optional<Prototype> DraftAnalyzer::find_audio_prototype() {
    for (Json* track : tracks_of_type("audio")) {
        Json* segments = json_member(*track, "segments");
        if (!segments || !segments->is_array()) continue;
        for (Json& segment : *segments) {
            const Json* ref = json_member(segment, "material_id");
            if (!ref) continue;
            if (const auto found = material_by_id(json_id_text(*ref)))
                return Prototype{track, &segment, *found};
        }
    }
    return std::nullopt;
}

std::vector<MaterialRef> DraftAnalyzer::segment_extras(const Json& segment) {
    std::vector<MaterialRef> out;
    const Json* refs = json_member(segment, "extra_material_refs");
    if (!refs || !refs->is_array()) return out;
    for (const Json& ref : *refs)
        if (const auto found = material_by_id(json_id_text(ref))) out.push_back(*found);
    return out;
}

std::string DraftAnalyzer::draft_id() const {
    const Json* id = json_member(draft_, "id");
    if (!id || id->is_null()) return "";
    return json_id_text(*id);
}

const Json& DraftAnalyzer::canvas() const {
    static const Json EMPTY = Json::object();
    const Json* c = json_member(draft_, "canvas_config");
    return c && c->is_object() ? *c : EMPTY;
}

double DraftAnalyzer::fps() const {
    const Json* value = json_member(draft_, "fps");
    return value ? json_to_float(*value).value_or(0.0) : 0.0;
}

std::int64_t DraftAnalyzer::duration_us() const {
    const Json* value = json_member(draft_, "duration");
    return value ? json_to_whole(*value).value_or(0) : 0;
}

std::string DraftAnalyzer::version_string() const {
    for (const char* key : {"new_version", "app_version", "version"}) {
        const Json* value = json_member(draft_, key);
        if (!value) continue;
        if (is_nonempty_text(*value)) return value->get<std::string>();
        if (value->is_number() && json_truthy(*value)) return dump_compact(*value);
    }
    return "";
}

void DraftAnalyzer::save() {
    const std::string draft_bytes = bytes_to_write(draft_, draft_bytes_);
    write_file_atomic(draft_info_path_, draft_bytes);
    for (const fs::path& mirror : mirrors_) write_file_atomic(mirror, draft_bytes);
    write_file_atomic(meta_path_, bytes_to_write(meta_, meta_bytes_));
    get_logger("velnor-fenzo.capcut")
        ->info("Saved draft {} ({} mirror(s))", draft_dir_.string(), mirrors_.size());
}

}  // namespace vf
