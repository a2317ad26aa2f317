// The narration tracks of an export and the fitting of the template's own audio (its
// background music) to the new timeline.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/json_values.h"
#include "capcut/metadata_preserver.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

std::int64_t range_value(const Json& range, const char* key) {
    const Json* value = member(range, key);
    return value ? json_to_whole(*value).value_or(0) : 0;
}

std::string text_of(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The last component of a path written with either separator.
std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string AssetReplacer::new_audio_material(const ProtoCopy& proto,
                                              const std::string& stored_path,
                                              const std::string& source, std::int64_t length_us) {
    const auto indexed = analyzer_.material_by_id(json_id_text(proto.material.value("id", Json())));
    const std::string category = indexed ? indexed->category : "audios";
    Json material = MetadataPreserver::clone_entry(proto.material, Json{{"path", stored_path}});
    const std::string name = file_name_of(source);
    set_if_present(material, "name", name);
    set_if_present(material, "material_name", name);
    set_if_present(material, "local_material_id", "");
    if (Json* music = member(material, "music_id"); music && music->is_string())
        *music = MetadataPreserver::new_id_like(music->get<std::string>());
    set_if_present(material, "duration", length_us);
    return append_material(category, std::move(material));
}

Json AssetReplacer::new_audio_segment(const ProtoCopy& proto, const std::string& material_id,
                                      std::int64_t start_us, std::int64_t duration_us) {
    Json segment = MetadataPreserver::clone_entry(proto.segment);
    segment["material_id"] = material_id;
    set_timerange(segment, "target_timerange", start_us, duration_us);
    if (const Json* src = member(proto.segment, "source_timerange"); src && src->is_object())
        set_timerange(segment, "source_timerange", 0, duration_us);
    set_if_present(segment, "volume", 1.0);
    set_if_present(segment, "last_nonzero_volume", 1.0);
    const std::vector<std::string> extras = clone_extras(proto.extras, std::nullopt);
    if (member(segment, "extra_material_refs")) segment["extra_material_refs"] = extras;
    return segment;
}

void AssetReplacer::add_narration_track(const ProtoCopy& proto, Json segments) {
    Json track = Json::object();
    for (const auto& [key, value] : proto.track.items()) {
        if (key == "segments") continue;
        track[key] = value;
    }
    if (Json* id = member(track, "id"); id && id->is_string())
        *id = MetadataPreserver::new_id_like(id->get<std::string>());
    track["segments"] = std::move(segments);
    Json& tracks = analyzer_.tracks();
    tracks.push_back(std::move(track));
    narration_tracks_.push_back(tracks.size() - 1);
    analyzer_.invalidate();
}

void AssetReplacer::_replace_audio(const std::string& audio_path, std::int64_t audio_duration_us,
                                   ValidationReport& report) {
    const auto proto = copy_prototype(analyzer_.find_audio_prototype());
    if (!proto) {
        report.warning("AR_AUDIO",
                       "Template has no audio clip prototype; narration was not exported");
        return;
    }
    if (audio_duration_us <= 0) {
        report.warning("AR_AUDIO_DUR", "Audio duration unknown; narration was not exported");
        return;
    }
    const std::string stored = placer_.place(audio_path, text_of(proto->material, "path"), report);
    const std::string id = new_audio_material(*proto, stored, audio_path, audio_duration_us);
    Json segments = Json::array();
    segments.push_back(new_audio_segment(*proto, id, 0, audio_duration_us));
    add_narration_track(*proto, std::move(segments));
    report.info("AR_AUDIO_OK", fmt::format("Narration exported ({:.2f}s)",
                                           static_cast<double>(audio_duration_us) / MICROS));
}

void AssetReplacer::_replace_split_audio(const std::vector<ClipSpec>& clips,
                                         const std::map<int, std::string>& split_audio_map,
                                         ValidationReport& report) {
    const auto proto = copy_prototype(analyzer_.find_audio_prototype());
    if (!proto) {
        report.warning("AR_AUDIO",
                       "Template has no audio clip prototype; split narration was not exported");
        return;
    }
    const std::string proto_path = text_of(proto->material, "path");
    std::map<std::string, std::string> stored_of;
    Json segments = Json::array();
    for (const ClipSpec& clip : clips) {
        const auto it = split_audio_map.find(clip.scene);
        std::error_code ec;
        if (it == split_audio_map.end() || !fs::exists(it->second, ec)) continue;
        const std::string& file = it->second;
        auto stored = stored_of.find(file);
        if (stored == stored_of.end())
            stored = stored_of.emplace(file, placer_.place(file, proto_path, report)).first;
        std::int64_t length = clip.duration_us;
        if (const auto seconds = audio_seconds(file);
            seconds && *seconds > 0.0 && std::isfinite(*seconds))
            length = static_cast<std::int64_t>(*seconds * static_cast<double>(MICROS));
        const std::string id = new_audio_material(*proto, stored->second, file, length);
        segments.push_back(new_audio_segment(*proto, id, clip.start_us, clip.duration_us));
    }
    if (segments.empty()) {
        report.warning("AR_AUDIO_SPLIT_EMPTY", "No matching split audio files found for clips");
        return;
    }
    const size_t count = segments.size();
    add_narration_track(*proto, std::move(segments));
    report.info("AR_AUDIO_SPLIT_OK", fmt::format("Exported {} split audio clips to CapCut", count));
}

Json AssetReplacer::clone_segment(const Json& segment) {
    Json clone = MetadataPreserver::clone_entry(segment);
    std::vector<std::pair<std::string, Json>> extras;
    for (const MaterialRef& extra : analyzer_.segment_extras(segment))
        extras.emplace_back(extra.category, *extra.material);
    const std::vector<std::string> ids = clone_extras(extras, std::nullopt);
    if (member(clone, "extra_material_refs")) clone["extra_material_refs"] = ids;
    return clone;
}

void AssetReplacer::_fit_background_audio(std::int64_t end_us, std::optional<double> volume,
                                          bool loop, ValidationReport& report) {
    if (end_us <= 0) return;
    std::unordered_set<std::string> dropped;
    const size_t track_count = analyzer_.tracks().size();
    for (size_t t = 0; t < track_count; ++t) {
        const bool narration = std::find(narration_tracks_.begin(), narration_tracks_.end(), t) !=
                               narration_tracks_.end();
        Json* track = &analyzer_.tracks()[t];
        const Json* type = member(*track, "type");
        if (narration || !type || *type != "audio") continue;
        const Json* listed = member(*track, "segments");
        if (!listed || !listed->is_array()) continue;

        std::vector<Json> sorted;
        for (const Json& segment : *listed) {
            const Json* range = member(segment, "target_timerange");
            if (segment.is_object() && range && range->is_object()) sorted.push_back(segment);
        }
        if (sorted.empty()) continue;
        auto start_of = [](const Json& s) { return range_value(s["target_timerange"], "start"); };
        auto duration_of = [](const Json& s) {
            return range_value(s["target_timerange"], "duration");
        };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Json& a, const Json& b) { return start_of(a) < start_of(b); });
        const std::int64_t span_start = start_of(sorted.front());
        std::int64_t span_end = span_start;
        for (const Json& s : sorted) span_end = std::max(span_end, start_of(s) + duration_of(s));
        const std::int64_t period = span_end - span_start;

        std::vector<Json> fitted = sorted;
        bool capped = false;
        if (loop && period > 0) {
            for (std::int64_t r = 1; span_start + r * period < end_us && !capped; ++r) {
                for (const Json& s : sorted) {
                    const std::int64_t start = start_of(s) + r * period;
                    if (start >= end_us) break;
                    if (fitted.size() >= MAX_LOOPED_SEGMENTS) {
                        capped = true;
                        break;
                    }
                    Json clone = clone_segment(s);
                    clone["target_timerange"]["start"] = start;
                    fitted.push_back(std::move(clone));
                }
            }
        }
        if (capped)
            report.warning("AR_MUSIC_LOOP",
                           fmt::format("Template audio is too short to loop to the end; stopped "
                                       "after {} segments",
                                       MAX_LOOPED_SEGMENTS));

        Json kept = Json::array();
        for (Json& s : fitted) {
            const std::int64_t start = start_of(s);
            if (start >= end_us) {
                if (const Json* id = member(s, "material_id")) dropped.insert(json_id_text(*id));
                if (const Json* refs = member(s, "extra_material_refs"); refs && refs->is_array())
                    for (const Json& ref : *refs) dropped.insert(json_id_text(ref));
                continue;
            }
            const std::int64_t cut = end_us - start;
            if (start + duration_of(s) > end_us) {
                s["target_timerange"]["duration"] = cut;
                if (Json* src = member(s, "source_timerange"); src && src->is_object()) {
                    const Json* present = member(*src, "duration");
                    const std::int64_t now = present ? json_to_whole(*present).value_or(cut) : cut;
                    (*src)["duration"] = std::min(now, cut);
                }
            }
            if (volume) {
                set_if_present(s, "volume", *volume);
                set_if_present(s, "last_nonzero_volume", *volume);
            }
            kept.push_back(std::move(s));
        }
        const size_t count = kept.size();
        track = &analyzer_.tracks()[t];
        (*track)["segments"] = std::move(kept);
        const double end_s = static_cast<double>(end_us) / MICROS;
        if (volume)
            report.info("AR_MUSIC", fmt::format("Template audio fitted to {:.1f}s ({} segment(s), "
                                                "volume {}%)",
                                                end_s, count, std::lround(*volume * 100.0)));
        else
            report.info("AR_MUSIC", fmt::format("Template audio fitted to {:.1f}s ({} segment(s))",
                                                end_s, count));
    }
    analyzer_.invalidate();
    dropped.erase("");
    if (!dropped.empty()) resolver_.remove_materials(dropped);
}

}  // namespace vf
