// The narration tracks of an export and the fitting of the template's own audio (its
// background music) to the new timeline.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/draft_entries.h"
#include "capcut/draft_layout.h"
#include "capcut/draft_shapes.h"
#include "capcut/json_values.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

std::int64_t range_value(const Json& range, const char* key) {
    const Json* value = json_member(range, key);
    return value ? json_to_whole(*value).value_or(0) : 0;
}

}  // namespace

std::string AssetReplacer::new_audio_material(const ProtoCopy& proto,
                                              const std::string& stored_path,
                                              const std::string& source, std::int64_t length_us) {
    const auto indexed = analyzer_.material_by_id(json_id_text(proto.material.value("id", Json())));
    const std::string category = indexed ? indexed->category : "audios";
    Json material = clone_entry(proto.material, Json{{"path", stored_path}});
    make_local_import(material, category);
    const std::string name = file_name_of(source);
    set_if_present(material, "name", name);
    set_if_present(material, "material_name", name);
    set_if_present(material, "local_material_id", "");
    set_if_present(material, "duration", length_us);
    return append_material(category, std::move(material));
}

Json AssetReplacer::new_audio_segment(const ProtoCopy& proto, const std::string& material_id,
                                      std::int64_t start_us, std::int64_t duration_us) {
    Json segment = clone_entry(proto.segment);
    segment["material_id"] = material_id;
    set_timerange(segment, "target_timerange", start_us, duration_us);
    if (const Json* src = json_member(proto.segment, "source_timerange"); src && src->is_object())
        set_timerange(segment, "source_timerange", 0, duration_us);
    set_if_present(segment, "volume", 1.0);
    set_if_present(segment, "last_nonzero_volume", 1.0);
    // Narration plays at its own pace, whatever the prototype's speed was.
    set_if_present(segment, "speed", 1.0);
    const std::vector<std::string> extras = clone_extras(proto.extras, 1.0);
    if (json_member(segment, "extra_material_refs")) segment["extra_material_refs"] = extras;
    return segment;
}

void AssetReplacer::add_narration_track(const ProtoCopy& proto, Json segments) {
    Json track = Json::object();
    for (const auto& [key, value] : proto.track.items()) {
        if (key == "segments") continue;
        track[key] = value;
    }
    if (Json* id = json_member(track, "id"); id && id->is_string())
        *id = new_id_like(id->get<std::string>());
    track["segments"] = std::move(segments);
    Json& tracks = analyzer_.tracks();
    tracks.push_back(std::move(track));
    narration_tracks_.push_back(tracks.size() - 1);
    analyzer_.invalidate();
}

void AssetReplacer::replace_audio(const std::string& audio_path, std::int64_t audio_duration_us,
                                  ValidationReport& report) {
    const auto proto = narration_prototype();
    if (!proto) {
        report.warning("AR_AUDIO",
                       "Template has no audio clip prototype; narration was not exported");
        return;
    }
    if (audio_duration_us <= 0) {
        report.warning("AR_AUDIO_DUR", "Audio duration unknown; narration was not exported");
        return;
    }
    const std::string stored =
        placer_.place(audio_path, member_text(proto->material, "path"), report);
    const std::string id = new_audio_material(*proto, stored, audio_path, audio_duration_us);
    Json segments = Json::array();
    segments.push_back(new_audio_segment(*proto, id, 0, audio_duration_us));
    add_narration_track(*proto, std::move(segments));
    report.info("AR_AUDIO_OK", fmt::format("Narration exported ({:.2f}s)",
                                           static_cast<double>(audio_duration_us) / MICROS));
}

std::int64_t AssetReplacer::replace_split_audio(const std::map<int, std::string>& split_audio_map,
                                                ValidationReport& report) {
    const auto proto = narration_prototype();
    if (!proto) {
        report.warning("AR_AUDIO",
                       "Template has no audio clip prototype; split narration was not exported");
        return 0;
    }
    const std::string proto_path = member_text(proto->material, "path");
    Json segments = Json::array();
    std::vector<std::string> left_out;
    std::int64_t running = 0;
    // The map is in scene order, the order the build joined the files in.
    for (const auto& [scene, file] : split_audio_map) {
        std::error_code ec;
        const auto seconds = fs::is_regular_file(file, ec) ? audio_seconds(file) : std::nullopt;
        if (!seconds || !(*seconds > 0.0) || !std::isfinite(*seconds)) {
            left_out.push_back(file_name_of(file));
            continue;
        }
        const std::int64_t length = seconds_to_us(*seconds);
        const std::string stored = placer_.place(file, proto_path, report);
        const std::string id = new_audio_material(*proto, stored, file, length);
        segments.push_back(new_audio_segment(*proto, id, running, length));
        running += length;
    }
    if (!left_out.empty()) {
        std::string names;
        for (const std::string& name : left_out) names += (names.empty() ? "" : ", ") + name;
        report.warning("AR_AUDIO_SPLIT_SKIPPED",
                       fmt::format("Left out narration file{} that cannot be read: {}; the "
                                   "files after {} follow on without a pause",
                                   left_out.size() == 1 ? "" : "s", names,
                                   left_out.size() == 1 ? "it" : "them"));
    }
    if (segments.empty()) {
        report.warning("AR_AUDIO_SPLIT_EMPTY", "No matching split audio files found for clips");
        return 0;
    }
    const size_t count = segments.size();
    add_narration_track(*proto, std::move(segments));
    report.info("AR_AUDIO_SPLIT_OK",
                fmt::format("Exported {} split audio clips to CapCut, end to end ({:.2f}s)", count,
                            static_cast<double>(running) / MICROS));
    return running;
}

Json AssetReplacer::clone_segment(const Json& segment) {
    Json clone = clone_entry(segment);
    // A repetition gets its own material, as every CapCut clip has one.
    if (const Json* id = json_member(segment, "material_id"))
        if (const auto main = analyzer_.material_by_id(json_id_text(*id)))
            clone["material_id"] =
                append_material(main->category, clone_entry(Json(*main->material)));
    std::vector<std::pair<std::string, Json>> extras;
    for (const MaterialRef& extra : analyzer_.segment_extras(segment))
        extras.emplace_back(extra.category, *extra.material);
    const std::vector<std::string> ids = clone_extras(extras, std::nullopt);
    if (json_member(clone, "extra_material_refs")) clone["extra_material_refs"] = ids;
    return clone;
}

std::optional<AssetReplacer::ProtoCopy> AssetReplacer::narration_prototype() {
    if (auto proto = copy_prototype(analyzer_.find_audio_prototype())) return proto;
    // No sound in the template: build the clip as CapCut writes one in this version.
    const auto visual = analyzer_.find_image_prototype();
    if (!visual || !main_track_) return std::nullopt;
    auto shape = narration_shape(analyzer_, analyzer_.tracks()[*main_track_], *visual->segment);
    if (!shape) return std::nullopt;
    ProtoCopy copy;
    copy.track = std::move(shape->track);
    copy.segment = std::move(shape->segment);
    copy.material = std::move(shape->material);
    copy.category = "audios";
    copy.extras = std::move(shape->extras);
    return copy;
}

bool AssetReplacer::is_narration_track(size_t index) const {
    return std::find(narration_tracks_.begin(), narration_tracks_.end(), index) !=
           narration_tracks_.end();
}

void AssetReplacer::remove_tracks(std::vector<size_t> indexes) {
    std::sort(indexes.rbegin(), indexes.rend());
    Json& tracks = analyzer_.tracks();
    for (size_t index : indexes) {
        tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(index));
        for (size_t& narration : narration_tracks_)
            if (narration > index) --narration;
        if (main_track_ && *main_track_ > index) --*main_track_;
    }
    analyzer_.invalidate();
}

void AssetReplacer::remove_generated_speech(ValidationReport& report) {
    // Generated speech reads the template's old text aloud: it has no place under a new
    // story. Its clips go with their materials; a track left empty goes too.
    std::unordered_set<std::string> dropped;
    std::vector<size_t> emptied;
    int removed = 0;
    Json& tracks = analyzer_.tracks();
    for (size_t t = 0; t < tracks.size(); ++t) {
        Json& track = tracks[t];
        Json* segments = json_member(track, "segments");
        if (is_narration_track(t) || member_text(track, "type") != "audio" || !segments ||
            !segments->is_array() || segments->empty())
            continue;
        Json kept = Json::array();
        for (Json& segment : *segments) {
            const Json* id = json_member(segment, "material_id");
            const auto material = id ? analyzer_.material_by_id(json_id_text(*id)) : std::nullopt;
            if (!material || member_text(*material->material, "type") != "text_to_audio") {
                kept.push_back(std::move(segment));
                continue;
            }
            ++removed;
            dropped.insert(json_id_text(*id));
            if (const Json* refs = json_member(segment, "extra_material_refs");
                refs && refs->is_array())
                for (const Json& ref : *refs) dropped.insert(json_id_text(ref));
        }
        if (kept.empty()) emptied.push_back(t);
        *segments = std::move(kept);
    }
    if (removed == 0) return;
    remove_tracks(emptied);
    dropped.erase("");
    resolver_.remove_materials(dropped);
    report.info("AR_SPEECH",
                fmt::format("Removed {} generated speech clip(s) of the template", removed));
}

void AssetReplacer::cut_track(Json& track, std::int64_t end_us,
                              std::unordered_set<std::string>& dropped) {
    Json* segments = json_member(track, "segments");
    if (!segments || !segments->is_array()) return;
    Json kept = Json::array();
    for (Json& s : *segments) {
        Json* range = json_member(s, "target_timerange");
        if (!range || !range->is_object()) {
            kept.push_back(std::move(s));
            continue;
        }
        const std::int64_t start = range_value(*range, "start");
        if (start >= end_us) {
            if (const Json* id = json_member(s, "material_id")) dropped.insert(json_id_text(*id));
            if (const Json* refs = json_member(s, "extra_material_refs"); refs && refs->is_array())
                for (const Json& ref : *refs) dropped.insert(json_id_text(ref));
            continue;
        }
        const std::int64_t cut = end_us - start;
        if (start + range_value(*range, "duration") > end_us) {
            (*range)["duration"] = cut;
            // The source keeps its pace: it plays cut x speed of the file.
            if (Json* src = json_member(s, "source_timerange"); src && src->is_object()) {
                const Json* speed = json_member(s, "speed");
                const double pace = speed ? json_to_float(*speed).value_or(1.0) : 1.0;
                const auto span = static_cast<std::int64_t>(
                    std::llround(static_cast<double>(cut) * (pace > 0.0 ? pace : 1.0)));
                const Json* present = json_member(*src, "duration");
                const std::int64_t now = present ? json_to_whole(*present).value_or(span) : span;
                (*src)["duration"] = std::min(now, span);
            }
        }
        kept.push_back(std::move(s));
    }
    *segments = std::move(kept);
}

void AssetReplacer::cut_kept_tracks(std::int64_t end_us) {
    // Text, effects, stickers and overlays of the template end where the story ends.
    if (end_us <= 0) return;
    std::unordered_set<std::string> dropped;
    Json& tracks = analyzer_.tracks();
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (main_track_ == t || is_narration_track(t) || !tracks[t].is_object()) continue;
        cut_track(tracks[t], end_us, dropped);
    }
    analyzer_.invalidate();
    dropped.erase("");
    if (!dropped.empty()) resolver_.remove_materials(dropped);
}

void AssetReplacer::fit_background_audio(std::int64_t end_us, std::optional<double> volume,
                                         bool loop, ValidationReport& report) {
    if (end_us <= 0) return;
    std::unordered_set<std::string> dropped;
    const size_t track_count = analyzer_.tracks().size();
    for (size_t t = 0; t < track_count; ++t) {
        Json* track = &analyzer_.tracks()[t];
        const Json* type = json_member(*track, "type");
        if (is_narration_track(t) || !type || *type != "audio") continue;
        const Json* listed = json_member(*track, "segments");
        if (!listed || !listed->is_array()) continue;

        std::vector<Json> sorted;
        for (const Json& segment : *listed) {
            const Json* range = json_member(segment, "target_timerange");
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
        // Background music runs under most of the template; a sound effect or a voice
        // that covers less than half of it plays once, where it was.
        const bool music = template_audio_ == TemplateAudio::All ||
                           (template_duration_us_ > 0 && 2 * period >= template_duration_us_);

        std::vector<Json> fitted = sorted;
        bool capped = false;
        if (loop && music && period > 0) {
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

        Json cut = Json::object();
        cut["segments"] = Json::array();
        for (Json& s : fitted) {
            if (volume) {
                set_if_present(s, "volume", *volume);
                set_if_present(s, "last_nonzero_volume", *volume);
            }
            cut["segments"].push_back(std::move(s));
        }
        cut_track(cut, end_us, dropped);
        const size_t count = cut["segments"].size();
        track = &analyzer_.tracks()[t];
        (*track)["segments"] = std::move(cut["segments"]);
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
