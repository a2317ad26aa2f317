#pragma once
// Rewrites a cloned draft (never the template itself): the main visual track, the
// narration and the template's own audio, paths into the template, the duration and the
// meta document. Every new entry is a deep copy of a prototype entry of the template.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "capcut/capcut_types.h"
#include "capcut/draft_analyzer.h"
#include "capcut/media_placer.h"
#include "capcut/reference_resolver.h"
#include "capcut/video_fitting.h"

namespace vf {

// `duration` given to a material that is turned into a photo: three hours.
inline constexpr std::int64_t PHOTO_MATERIAL_DURATION_US = 10800000000LL;
// A looped template track never grows beyond this many segments: a degenerate template
// (a sound of a few microseconds under an hour of timeline) must not exhaust memory.
inline constexpr size_t MAX_LOOPED_SEGMENTS = 20000;

class AssetReplacer {
public:
    explicit AssetReplacer(DraftAnalyzer& analyzer, ReplacerTools tools = ReplacerTools::system());

    // Every step of the replacement, in order, ending with the draft being saved. Throws
    // ReplaceError; file-system errors pass through.
    void replace(const std::vector<ClipSpec>& clips, const std::optional<std::string>& audio_path,
                 std::int64_t audio_duration_us, const std::string& export_name,
                 ValidationReport& report, const std::map<int, std::string>& split_audio_map = {},
                 const std::optional<std::string>& template_dir = std::nullopt,
                 std::optional<double> music_volume = std::nullopt, bool loop_music = false,
                 TemplateAudio template_audio = TemplateAudio::Music,
                 const std::optional<std::vector<CaptionSpec>>& captions = std::nullopt);

    // Copies a media file into the draft in the style of a prototype path.
    std::string place_media(const std::string& source, const std::string& prototype_path,
                            ValidationReport& report);

    // Rebuilds the main visual track from the planned clips.
    void replace_image_track(const std::vector<PlannedClip>& clips, ValidationReport& report);
    // One narration file on a new audio track.
    void replace_audio(const std::string& audio_path, std::int64_t audio_duration_us,
                       ValidationReport& report);

    // Indexes (in the draft's track list) of the narration tracks this export added.
    const std::vector<size_t>& narration_tracks() const { return narration_tracks_; }

private:
    std::vector<ClipSpec> close_main_track_gaps(std::vector<ClipSpec> clips,
                                                ValidationReport& report) const;
    void report_kept_gaps(const std::vector<ClipSpec>& clips, ValidationReport& report) const;
    std::vector<PlannedClip> plan_visual_clips(const std::vector<ClipSpec>& clips,
                                               const std::filesystem::path& frames_dir,
                                               ValidationReport& report);
    // The scene files end to end from 0 in scene order, as the window joins them into the
    // narration it plays; returns where the last one ends (0 when none was placed).
    std::int64_t replace_split_audio(const std::map<int, std::string>& split_audio_map,
                                     ValidationReport& report);
    void fit_background_audio(std::int64_t end_us, std::optional<double> volume, bool loop,
                              ValidationReport& report);
    void remove_generated_speech(ValidationReport& report);
    void cut_kept_tracks(std::int64_t end_us);
    void replace_captions(const std::vector<CaptionSpec>& captions, ValidationReport& report);
    void repoint_template_paths(const std::string& template_dir);
    std::int64_t update_duration(const std::vector<ClipSpec>& clips,
                                 std::int64_t audio_duration_us);
    void update_meta(const std::string& export_name, std::int64_t duration_us);

    // Deep copies of a prototype clip: entries are appended to the same arrays the
    // prototype lives in, so pointers into the document are never held across changes.
    struct ProtoCopy {
        size_t track_index = 0;
        Json track;
        Json segment;
        Json material;
        std::string category;
        std::vector<std::pair<std::string, Json>> extras;
    };
    std::optional<ProtoCopy> copy_prototype(const std::optional<Prototype>& found);
    // The template's first audio clip or, without one, a clip in the shape of the draft's
    // version; nothing when neither is available.
    std::optional<ProtoCopy> narration_prototype();
    bool is_narration_track(size_t index) const;
    void remove_tracks(std::vector<size_t> indexes);
    // Cuts a track's segments at the end; the ids of dropped segments' materials are
    // added to `dropped`.
    void cut_track(Json& track, std::int64_t end_us, std::unordered_set<std::string>& dropped);
    Json& category_array(const std::string& category);
    std::string append_material(const std::string& category, Json material);
    std::vector<std::string> clone_extras(const std::vector<std::pair<std::string, Json>>& extras,
                                          std::optional<double> speed);

    std::string new_audio_material(const ProtoCopy& proto, const std::string& stored_path,
                                   const std::string& source, std::int64_t length_us);
    Json new_audio_segment(const ProtoCopy& proto, const std::string& material_id,
                           std::int64_t start_us, std::int64_t duration_us);
    void add_narration_track(const ProtoCopy& proto, Json segments);
    Json clone_segment(const Json& segment);
    void rebuild_meta_materials(std::int64_t now_us);
    std::string absolute_media_path(const std::string& stored) const;
    std::string media_key(const std::string& path) const;
    void update_virtual_store(const std::unordered_set<std::string>& dropped,
                              const std::vector<std::string>& added);
    std::optional<double> audio_seconds(const std::string& path);

    DraftAnalyzer& analyzer_;
    ReferenceResolver resolver_;
    ReplacerTools tools_;
    MediaPlacer placer_;
    std::vector<size_t> narration_tracks_;
    std::optional<size_t> main_track_;
    TemplateAudio template_audio_ = TemplateAudio::Music;
    std::int64_t template_duration_us_ = 0;
    std::map<std::string, std::optional<double>> audio_lengths_;
};

// A text material's `content` with its text replaced, in the format it is in (markup
// with the text in square brackets, or a JSON document with "text" and style ranges);
// nothing for a content in any other format.
std::optional<std::string> caption_content(const std::string& content, const std::string& text);

// Sets `member` of the segment to the range (start, duration): in place when it is an
// object, otherwise as a new object holding duration, then start.
void set_timerange(Json& segment, const char* member, std::int64_t start, std::int64_t duration);

}  // namespace vf
