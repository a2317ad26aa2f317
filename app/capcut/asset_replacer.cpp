#include "capcut/asset_replacer.h"

#include <fmt/format.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "capcut/draft_entries.h"
#include "capcut/draft_layout.h"
#include "capcut/draft_shapes.h"
#include "capcut/json_values.h"
#include "capcut/main_track_gaps.h"
#include "images/image_size.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

void add_id(const Json* value, std::unordered_set<std::string>& ids) {
    if (!value) return;
    const std::string id = json_id_text(*value);
    if (!id.empty()) ids.insert(id);
}

// Ids of every segment of the track with its main and extra materials.
std::unordered_set<std::string> track_ids(const Json& track) {
    std::unordered_set<std::string> ids;
    const Json* segments = json_member(track, "segments");
    if (!segments || !segments->is_array()) return ids;
    for (const Json& segment : *segments) {
        if (!segment.is_object()) continue;
        add_id(json_member(segment, "id"), ids);
        add_id(json_member(segment, "material_id"), ids);
        if (const Json* refs = json_member(segment, "extra_material_refs");
            refs && refs->is_array())
            for (const Json& ref : *refs) add_id(&ref, ids);
    }
    return ids;
}

Json new_speed_material(double speed) {
    Json material = Json::object();
    material["curve_speed"] = nullptr;
    material["id"] = new_clip_id();
    material["mode"] = 0;
    material["speed"] = speed;
    material["type"] = "speed";
    return material;
}

// The clone is made of template files, which are outside input: before the documents
// are written, make sure no write can be led out of the draft through a link.
void guard_document_writes(const DraftAnalyzer& analyzer) {
    const fs::path root = real_path(analyzer.draft_dir());
    std::vector<fs::path> targets = {analyzer.draft_info_path(), analyzer.meta_path()};
    targets.insert(targets.end(), analyzer.draft_info_mirrors().begin(),
                   analyzer.draft_info_mirrors().end());
    for (const fs::path& target : targets) {
        const fs::path rel = real_path(target.parent_path()).lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..")
            throw ReplaceError("A copy of the timeline document lies outside the draft: " +
                               target.string());
        // The documents are written through "{name}.tmp"; a link planted under that name
        // would be followed.
        fs::path temporary = target;
        temporary += ".tmp";
        std::error_code ec;
        const auto status = fs::symlink_status(temporary, ec);
        if (fs::is_symlink(status) || fs::is_regular_file(status)) fs::remove(temporary);
    }
}

}  // namespace

void set_timerange(Json& segment, const char* name, std::int64_t start, std::int64_t duration) {
    if (Json* range = json_member(segment, name); range && range->is_object()) {
        (*range)["start"] = start;
        (*range)["duration"] = duration;
        return;
    }
    Json range = Json::object();
    range["duration"] = duration;
    range["start"] = start;
    segment[name] = std::move(range);
}

AssetReplacer::AssetReplacer(DraftAnalyzer& analyzer, ReplacerTools tools)
    : analyzer_(analyzer),
      resolver_(analyzer),
      tools_(std::move(tools)),
      placer_(analyzer.draft_dir(), analyzer.final_dir(), tools_.copy) {}

void AssetReplacer::replace(const std::vector<ClipSpec>& clips,
                            const std::optional<std::string>& audio_path,
                            std::int64_t audio_duration_us, const std::string& export_name,
                            ValidationReport& report,
                            const std::map<int, std::string>& split_audio_map,
                            const std::optional<std::string>& template_dir,
                            std::optional<double> music_volume, bool loop_music,
                            TemplateAudio template_audio,
                            const std::optional<std::vector<CaptionSpec>>& captions) {
    if (clips.empty()) throw ReplaceError("No clips to export");
    template_audio_ = template_audio;
    template_duration_us_ = analyzer_.duration_us();
    // The images keep the window's times whatever the narration: only gaps are closed, and
    // the dialog has named those beforehand.
    std::vector<ClipSpec> laid = clips;
    switch (gap_outcome(main_track_is_magnetic(analyzer_.draft()))) {
        case GapOutcome::Lengthened:
            laid = close_main_track_gaps(clips, report);
            break;
        case GapOutcome::Kept:
            report_kept_gaps(clips, report);
            break;
    }
    {
        // Removed on every way out of this block, a failure included.
        QTemporaryDir frames(QDir::tempPath() + "/velnor-fenzo-frames-XXXXXX");
        if (!frames.isValid())
            throw ReplaceError("Cannot create a temporary folder: " +
                               frames.errorString().toStdString());
        const auto planned = plan_visual_clips(laid, frames.path().toStdString(), report);
        replace_image_track(planned, report);
    }

    const size_t narration_before = narration_tracks_.size();
    // With a file per scene, the narration lasts as long as the files placed end to end.
    std::int64_t narration_us = audio_duration_us;
    if (!split_audio_map.empty())
        narration_us = replace_split_audio(split_audio_map, report);
    else if (audio_path)
        replace_audio(*audio_path, audio_duration_us, report);

    // The draft lasts as long as the longer of the images and the narration, as the window.
    std::int64_t end_us = narration_us;
    for (const ClipSpec& clip : laid) end_us = std::max(end_us, clip.end_us());
    const bool narrated = narration_tracks_.size() > narration_before;
    if (template_audio != TemplateAudio::All) remove_generated_speech(report);
    fit_background_audio(end_us, narrated ? music_volume : std::nullopt,
                         loop_music && template_audio != TemplateAudio::None, report);
    if (captions) replace_captions(*captions, report);
    cut_kept_tracks(end_us);
    if (template_dir) repoint_template_paths(*template_dir);
    const std::int64_t duration_us = update_duration(laid, narration_us);
    update_meta(export_name, duration_us);
    guard_document_writes(analyzer_);
    analyzer_.save();
}

namespace {

std::int64_t total_length(const std::vector<GapClosure>& gaps) {
    std::int64_t total = 0;
    for (const GapClosure& gap : gaps) total += gap.length_us;
    return total;
}

}  // namespace

std::vector<ClipSpec> AssetReplacer::close_main_track_gaps(std::vector<ClipSpec> clips,
                                                           ValidationReport& report) const {
    const std::vector<GapClosure> gaps = plan_gap_closures(clips);
    if (gaps.empty()) return clips;
    report.info(
        "AR_MAIN_GAPS",
        fmt::format("Closed {} gap{} on the main track ({:.3f}s in all) by lengthening {}",
                    gaps.size(), gaps.size() == 1 ? "" : "s",
                    static_cast<double>(total_length(gaps)) / MICROS, lengthened_names(gaps, 10)));
    return close_gaps(std::move(clips));
}

void AssetReplacer::report_kept_gaps(const std::vector<ClipSpec>& clips,
                                     ValidationReport& report) const {
    const std::vector<GapClosure> gaps = plan_gap_closures(clips);
    if (gaps.empty()) return;
    report.info("AR_MAIN_GAPS",
                fmt::format("Kept {} gap{} on the main track ({:.3f}s in all): the template's "
                            "main track is not magnetic",
                            gaps.size(), gaps.size() == 1 ? "" : "s",
                            static_cast<double>(total_length(gaps)) / MICROS));
}

std::optional<double> AssetReplacer::audio_seconds(const std::string& path) {
    if (auto it = audio_lengths_.find(path); it != audio_lengths_.end()) return it->second;
    std::optional<double> seconds =
        tools_.audio_duration ? tools_.audio_duration(path) : std::nullopt;
    audio_lengths_.emplace(path, seconds);
    return seconds;
}

std::string AssetReplacer::place_media(const std::string& source, const std::string& prototype_path,
                                       ValidationReport& report) {
    return placer_.place(source, prototype_path, report);
}

std::vector<PlannedClip> AssetReplacer::plan_visual_clips(const std::vector<ClipSpec>& clips,
                                                          const fs::path& frames_dir,
                                                          ValidationReport& report) {
    VideoFitter fitter(tools_, frames_dir);
    return fitter.plan(clips, report);
}

std::optional<AssetReplacer::ProtoCopy> AssetReplacer::copy_prototype(
    const std::optional<Prototype>& found) {
    if (!found) return std::nullopt;
    ProtoCopy copy;
    const Json& tracks = analyzer_.tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (&tracks[i] == found->track) copy.track_index = i;
    copy.track = *found->track;
    copy.segment = *found->segment;
    copy.material = *found->material.material;
    copy.category = found->material.category;
    for (const MaterialRef& extra : analyzer_.segment_extras(copy.segment))
        copy.extras.emplace_back(extra.category, *extra.material);
    return copy;
}

Json& AssetReplacer::category_array(const std::string& category) {
    Json& materials = analyzer_.materials();
    Json& list = materials[category];
    if (list.is_null()) list = Json::array();
    if (!list.is_array())
        throw ReplaceError(fmt::format("Material category '{}' is not a list", category));
    return list;
}

std::string AssetReplacer::append_material(const std::string& category, Json material) {
    const std::string id = json_id_text(material.value("id", Json()));
    category_array(category).push_back(std::move(material));
    return id;
}

std::vector<std::string> AssetReplacer::clone_extras(
    const std::vector<std::pair<std::string, Json>>& extras, std::optional<double> speed) {
    std::vector<std::string> ids;
    ids.reserve(extras.size());
    for (const auto& [category, extra] : extras) {
        Json clone = clone_entry(extra);
        if (speed && category == "speeds") clone["speed"] = *speed;
        ids.push_back(append_material(category, std::move(clone)));
    }
    return ids;
}

void AssetReplacer::replace_image_track(const std::vector<PlannedClip>& clips,
                                        ValidationReport& report) {
    const auto found = analyzer_.find_image_prototype();
    const auto proto = copy_prototype(found);
    if (!proto) throw ReplaceError("Template has no image/video clip prototype");
    // The main track is rebuilt even when the prototype came from an overlay, whose
    // placement (scale, corner position) must not carry over.
    size_t main_index = proto->track_index;
    const Json& tracks = analyzer_.tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (&tracks[i] == found->main_track) main_index = i;
    const bool from_overlay = main_index != proto->track_index;
    main_track_ = main_index;
    const std::unordered_set<std::string> retired = track_ids(tracks[main_index]);
    const std::string proto_path = member_text(proto->material, "path");
    const bool proto_src_object = [&] {
        const Json* src = json_member(proto->segment, "source_timerange");
        return src && src->is_object();
    }();
    const bool has_speed_extra = std::any_of(proto->extras.begin(), proto->extras.end(),
                                             [](const auto& e) { return e.first == "speeds"; });

    struct Source {
        std::string stored;
        std::optional<ImageSize> size;
    };
    std::map<std::string, Source> sources;  // each file is copied and measured once
    Json segments = Json::array();
    for (size_t i = 0; i < clips.size(); ++i) {
        const ClipSpec& clip = clips[i].clip;
        const std::optional<VideoPlan>& plan = clips[i].plan;
        auto source = sources.find(clip.source_path);
        if (source == sources.end()) {
            Source placed{placer_.place(clip.source_path, proto_path, report), std::nullopt};
            // A video's own picture size, not the photo prototype's; a still's as shown
            // (EXIF orientation applied).
            placed.size =
                plan ? (tools_.video_size ? tools_.video_size(clip.source_path) : std::nullopt)
                     : read_display_size(clip.source_path);
            if (!placed.size)
                report.warning("AR_SIZE", fmt::format("Could not read dimensions of {}; keeping "
                                                      "the prototype's values",
                                                      clip.image_name));
            source = sources.emplace(clip.source_path, std::move(placed)).first;
        }

        // Every clip gets a material of its own, as CapCut gives two clips of one file.
        Json material = clone_entry(proto->material, Json{{"path", source->second.stored}});
        make_local_import(material, proto->category);
        if (plan) {
            material["type"] = "video";
            material["has_audio"] = true;
            set_if_present(material, "duration", plan->file_duration_us);
        } else if (!is_photo_type(member_text(material, "type"))) {
            material["type"] = "photo";
            set_if_present(material, "duration", PHOTO_MATERIAL_DURATION_US);
            set_if_present(material, "has_audio", false);
        }
        set_if_present(material, "local_material_id", "");
        set_if_present(material, "material_name", clip.image_name);
        if (source->second.size) {
            set_if_present(material, "width", source->second.size->first);
            set_if_present(material, "height", source->second.size->second);
        }
        const std::string material_id = append_material(proto->category, std::move(material));

        Json segment = clone_entry(proto->segment);
        if (from_overlay) reset_placement(segment);
        segment["material_id"] = material_id;
        set_timerange(segment, "target_timerange", clip.start_us, clip.duration_us);
        // CapCut plays source = target x speed: a still plays at 1.0 whatever the
        // prototype's speed was.
        const double speed = plan ? round_decimals(plan->speed, 4) : 1.0;
        set_if_present(segment, "speed", speed);
        if (plan) {
            const auto source_us = static_cast<std::int64_t>(
                std::llround(static_cast<double>(clip.duration_us) * speed));
            set_timerange(segment, "source_timerange", 0, source_us);
            segment["volume"] = 0.0;  // the video's own sound stays muted
        } else if (proto_src_object) {
            set_timerange(segment, "source_timerange", 0, clip.duration_us);
        }
        // A transition leads into the next clip: the last clip has none to lead into.
        const bool last = i + 1 == clips.size();
        std::vector<std::pair<std::string, Json>> extras;
        for (const auto& extra : proto->extras)
            if (!(last && extra.first == "transitions")) extras.push_back(extra);
        std::vector<std::string> extra_ids = clone_extras(extras, speed);
        if (plan && !has_speed_extra)
            extra_ids.push_back(append_material("speeds", new_speed_material(speed)));
        if (json_member(segment, "extra_material_refs")) segment["extra_material_refs"] = extra_ids;
        segments.push_back(std::move(segment));
    }

    const size_t segment_count = segments.size();
    analyzer_.tracks()[main_index]["segments"] = std::move(segments);
    analyzer_.invalidate();
    const int removed = resolver_.remove_materials(retired);
    get_logger("velnor-fenzo.capcut")
        ->info("Image track rebuilt: {} clips, {} unique images, {} old materials removed",
               segment_count, sources.size(), removed);
    report.info("AR_IMAGES", fmt::format("{} image clips written ({} unique images)", segment_count,
                                         sources.size()));
}

}  // namespace vf
