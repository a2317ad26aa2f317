#include "capcut/draft_shapes.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "capcut/draft_entries.h"
#include "capcut/json_values.h"

namespace vf {
namespace {

// A lower-case dashed UUID, the form of local ids (music_id, media item ids).
std::string local_id() {
    return new_id_like("ffffffff-ffff-4fff-bfff-ffffffffffff");
}

void clear_texts(Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) set_if_present(object, key, "");
}

void clear_numbers(Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) set_if_present(object, key, 0);
}

// Extras of an audio clip, by the version that wrote them (categories in list order).
struct AudioExtras {
    int major;
    std::vector<const char*> categories;
};

const std::vector<AudioExtras>& audio_extras_by_version() {
    static const std::vector<AudioExtras> table = {
        {68, {"speeds", "beats"}},                                                  // 1.5
        {75, {"speeds", "beats", "sound_channel_mappings"}},                        // 2.2
        {109, {"speeds", "beats", "sound_channel_mappings", "vocal_separations"}},  // 3.8
        {135,
         {"speeds", "placeholder_infos", "beats", "sound_channel_mappings",
          "vocal_separations"}},  // 6.2
        {159,
         {"speeds", "placeholder_infos", "beats", "sound_channel_mappings", "loudnesses",
          "vocal_separations"}},  // 8.1
    };
    return table;
}

Json default_extra(const std::string& category, int major) {
    Json extra = Json::object();
    if (category == "speeds") {
        extra["curve_speed"] = nullptr;
        extra["id"] = "";
        extra["mode"] = 0;
        extra["speed"] = 1.0;
        extra["type"] = "speed";
    } else if (category == "beats") {
        extra["ai_beats"] = Json{{"beat_speed_infos", Json::array()},
                                 {"beats_path", ""},
                                 {"beats_url", ""},
                                 {"melody_path", ""},
                                 {"melody_percents", Json::array({0.0})},
                                 {"melody_url", ""}};
        extra["enable_ai_beats"] = false;
        extra["gear"] = 404;
        extra["gear_count"] = 0;
        extra["id"] = "";
        extra["mode"] = 404;
        extra["type"] = "beats";
        extra["user_beats"] = Json::array();
        extra["user_delete_ai_beats"] = nullptr;
    } else if (category == "sound_channel_mappings") {
        extra["audio_channel_mapping"] = 0;
        extra["id"] = "";
        extra["is_config_open"] = false;
        extra["type"] = major <= 75 ? "" : "none";
    } else if (category == "vocal_separations") {
        extra["choice"] = 0;
        extra["enter_from"] = "";
        extra["final_algorithm"] = "";
        extra["id"] = "";
        extra["production_path"] = "";
        extra["removed_sounds"] = Json::array();
        extra["time_range"] = nullptr;
        extra["type"] = "vocal_separation";
    } else if (category == "placeholder_infos") {
        extra["error_path"] = "";
        extra["error_text"] = "";
        extra["id"] = "";
        extra["meta_type"] = "none";
        extra["res_path"] = "";
        extra["res_text"] = "";
        extra["type"] = "placeholder_info";
    } else if (category == "loudnesses") {
        extra["enable"] = false;
        extra["file_id"] = "";
        extra["id"] = "";
        extra["loudness_param"] = nullptr;
        extra["target_loudness"] = 0.0;
        extra["time_range"] = nullptr;
    }
    return extra;
}

Json local_audio_material(int major, const std::string& id_style) {
    Json m = Json::object();
    m["app_id"] = 0;
    m["category_id"] = "";
    m["category_name"] = "local";
    m["check_flag"] = 1;
    m["duration"] = 0;
    m["effect_id"] = "";
    m["formula_id"] = "";
    m["id"] = new_id_like(id_style);
    m["intensifies_path"] = "";
    if (major >= 75) m["local_material_id"] = "";
    m["music_id"] = local_id();
    m["name"] = "";
    m["path"] = "";
    m["resource_id"] = "";
    m["source_platform"] = 0;
    m["team_id"] = "";
    m["text_id"] = "";
    m["tone_speaker"] = "";
    m["tone_type"] = "";
    m["type"] = "extract_music";
    m["video_id"] = "";
    m["wave_points"] = Json::array();
    return m;
}

}  // namespace

void make_local_import(Json& material, const std::string& category) {
    set_if_present(material, "category_name", "local");
    clear_texts(material, {"category_id", "formula_id", "team_id", "request_id"});
    clear_numbers(material, {"source_platform"});
    if (category == "audios") {
        if (Json* music = json_member(material, "music_id")) *music = local_id();
        clear_texts(material, {"effect_id",
                               "resource_id",
                               "third_resource_id",
                               "video_id",
                               "search_id",
                               "query",
                               "pgc_id",
                               "pgc_name",
                               "text_id",
                               "tone_type",
                               "tone_speaker",
                               "tone_effect_id",
                               "tone_effect_name",
                               "tone_platform",
                               "tone_category_id",
                               "tone_category_name",
                               "tone_second_category_id",
                               "tone_second_category_name",
                               "music_source",
                               "source_from",
                               "aigc_history_id",
                               "aigc_item_id",
                               "tts_task_id"});
        clear_numbers(material, {"app_id"});
        set_if_present(material, "wave_points", Json::array());
        const Json* type = json_member(material, "type");
        if (type && type->is_string() && *type != "extract_music")
            material["type"] = "extract_music";
        return;
    }
    clear_texts(material, {"material_id", "material_url", "origin_material_id", "local_id",
                           "picture_set_category_id", "picture_set_category_name"});
}

void reset_placement(Json& segment) {
    Json* clip = json_member(segment, "clip");
    if (!clip || !clip->is_object()) return;
    set_if_present(*clip, "alpha", 1.0);
    set_if_present(*clip, "rotation", 0.0);
    if (Json* flip = json_member(*clip, "flip"); flip && flip->is_object()) {
        set_if_present(*flip, "horizontal", false);
        set_if_present(*flip, "vertical", false);
    }
    if (Json* scale = json_member(*clip, "scale"); scale && scale->is_object()) {
        set_if_present(*scale, "x", 1.0);
        set_if_present(*scale, "y", 1.0);
    }
    if (Json* transform = json_member(*clip, "transform"); transform && transform->is_object()) {
        set_if_present(*transform, "x", 0.0);
        set_if_present(*transform, "y", 0.0);
    }
}

std::optional<int> draft_schema_major(const DraftAnalyzer& analyzer) {
    const Json* version = json_member(analyzer.draft(), "new_version");
    if (!version || !version->is_string()) return std::nullopt;
    const std::string& text = version->get_ref<const std::string&>();
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    const long major = std::strtol(text.c_str(), nullptr, 10);
    if (major <= 0 || major > 100000) return std::nullopt;
    return static_cast<int>(major);
}

std::optional<AudioShape> narration_shape(DraftAnalyzer& analyzer, const Json& main_track,
                                          const Json& visual_segment) {
    const auto major = draft_schema_major(analyzer);
    const auto& table = audio_extras_by_version();
    if (!major || *major < table.front().major || *major > table.back().major) return std::nullopt;
    const AudioExtras* nearest = &table.front();
    for (const AudioExtras& row : table)
        if (std::abs(row.major - *major) < std::abs(nearest->major - *major)) nearest = &row;

    const std::string id_style = visual_segment.contains("id") && visual_segment["id"].is_string()
                                     ? visual_segment["id"].get<std::string>()
                                     : std::string();
    AudioShape shape;
    for (const auto& [key, value] : main_track.items())
        if (key != "segments") shape.track[key] = value;
    shape.track["id"] = new_id_like(id_style);
    shape.track["type"] = "audio";
    set_if_present(shape.track, "flag", 0);
    set_if_present(shape.track, "attribute", 0);
    shape.track["segments"] = Json::array();

    // The clip's own members (timing, volume, references) are shared by every kind of
    // segment; the visual ones are null on sound clips.
    shape.segment = clone_entry(visual_segment);
    for (const char* visual : {"clip", "uniform_scale", "hdr_settings"})
        if (json_member(shape.segment, visual)) shape.segment[visual] = nullptr;
    set_if_present(shape.segment, "speed", 1.0);
    shape.segment["volume"] = 1.0;
    shape.segment["last_nonzero_volume"] = 1.0;
    shape.segment["source_timerange"] = Json{{"duration", 0}, {"start", 0}};

    shape.material = local_audio_material(*major, id_style);
    const auto visual_extras = analyzer.segment_extras(visual_segment);
    for (const char* category : nearest->categories) {
        Json extra;
        for (const MaterialRef& ref : visual_extras)
            if (ref.category == category) {
                extra = *ref.material;
                break;
            }
        if (extra.is_null()) extra = default_extra(category, *major);
        extra["id"] = new_id_like(id_style);
        if (std::string(category) == "speeds") extra["speed"] = 1.0;
        shape.extras.emplace_back(category, std::move(extra));
    }
    shape.segment["extra_material_refs"] = Json::array();
    return shape;
}

}  // namespace vf
