// Exports of a generated 20-clip project (stills, two short videos, narration as one file
// or one file per scene, subtitles as captions) into copies of real CapCut drafts, with
// what those drafts show CapCut itself writes: one main track rebuilt from 0 without
// gaps, one material per clip, source = target x speed, local identities, only the
// background music looped, nothing past the end.
#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

#include "audio/audio_probe.h"
#include "capcut/exporter.h"
#include "capcut/reference_resolver.h"
#include "export_test_support.h"
#include "images/image_discovery.h"

namespace vf::test {
namespace {

// The number of clips, subtitles and scene narration files in the generated project.
constexpr int CLIPS = 20;

// The generated inputs, made once for all fixtures.
struct Inputs {
    TempFolder temp;
    Project single;
    Project split;
    std::set<std::string> media_names;  // file names the export may add
    // Set only after every medium was made; each test asserts it rather than running on partial
    // media.
    bool ok = false;
};

// The static pointer is filled once by the lambda, on the first call, and never freed, so its
// folder and projects stay valid for every test in the process; an early return leaves ok false.
Inputs& inputs() {
    static Inputs* made = [] {
        auto* in = new Inputs;
        ensure_gui_app();
        const fs::path images = in->temp / "images";
        std::vector<std::string> names;
        // Clip i gets "NN.png" except five positions: two videos, a .jfif, a .jpg, and clip 19
        // reusing 03.png.
        for (int i = 1; i <= CLIPS; ++i) {
            std::string name = fmt::format("{:02}.png", i);
            if (i == 5) name = "05.mp4";
            if (i == 12) name = "12.mp4";
            if (i == 7) name = "07.jfif";
            if (i == 9) name = "09.jpg";
            if (i == 19) name = "03.png";  // one image shown twice
            names.push_back(name);
        }
        for (const std::string& name : names) {
            // Skipping existing files keeps the reused 03.png from being made twice.
            if (fs::exists(images / name)) continue;
            if (name == "05.mp4" && !make_video(images / name, 2.0)) return in;
            if (name == "12.mp4" && !make_video(images / name, 1.0)) return in;
            if (name.find(".mp4") == std::string::npos)
                make_still(images / name, 40 + 4 * static_cast<int>(in->media_names.size()), 30,
                           static_cast<int>(in->media_names.size()));
            // The .jfif still is expected to arrive under a .jpg name, so that is the name the
            // export may add.
            in->media_names.insert(name == "07.jfif" ? "07.jpg" : name);
        }
        // The first subtitle starts at 0.24 s and one pause leaves a gap before clip 10.
        double at = 0.24;
        // Clip 1 starts at 0.24 s; a typical still lasts 0.7 + 0.05i + 1/3 s, e.g. clip 1 lasts
        // 1.0833 s; clip 5 lasts 1.0 s and clip 12 2.0 s.
        for (int i = 1; i <= CLIPS; ++i) {
            Clip clip;
            clip.scene = i;
            clip.image = names[i - 1];
            // The pause before clip 10 adds 0.3 s of gap.
            if (i == 10) at += 0.3;
            clip.start = at;
            at += i == 5 ? 1.0 : i == 12 ? 2.0 : 0.7 + 0.05 * i + 1.0 / 3.0;
            clip.end = at;
            in->single.timeline.clips.push_back(clip);
            Subtitle subtitle;
            subtitle.index = i;
            subtitle.start = clip.start;
            subtitle.end = clip.end;
            // Every third subtitle carries italic tags and a bracketed part, which the caption
            // check later expects gone.
            subtitle.text = i % 3 == 0 ? fmt::format("<i>Scene {}</i> 🌊 [waves]", i)
                                       : fmt::format("Scene {}\nline two", i);
            in->single.subtitles.push_back(subtitle);
        }
        in->single.images = scan_images(images.string());
        // Copied before the narration is set, so the split project never points at the single
        // narration file.
        in->split = in->single;
        const fs::path narration = in->temp / "narration.wav";
        // The single narration runs 0.25 s past the last clip's end, so it sets the timeline's
        // end.
        if (!make_tone_wav(narration, at + 0.25)) return in;
        in->single.paths.audio = narration.string();
        in->single.audio_duration = get_audio_duration(narration.string()).value_or(0.0);
        in->media_names.insert("narration.wav");
        for (int i = 1; i <= CLIPS; ++i) {
            const std::string name = fmt::format("{}.wav", i);
            // Scene files last 0.6 + 0.02i s, shorter than their clips, so the narration ends
            // before the images.
            if (!make_tone_wav(in->temp / "scenes" / name, 0.6 + 0.02 * i, 300 + 10 * i)) return in;
            in->media_names.insert(name);
        }
        in->split.paths.audio = (in->temp / "scenes").string();
        in->ok = true;
        return in;
    }();
    return *made;
}

// Returns an empty string when the key is missing or not a string.
std::string text(const Json& object, const char* key) {
    const Json* value = json_member(object, key);
    return value && value->is_string() ? value->get<std::string>() : "";
}

std::int64_t range(const Json& segment, const char* which, const char* key) {
    return segment[which][key].get<std::int64_t>();
}

// Ids a track's segments refer to.
std::unordered_set<std::string> referenced_by(const Json& track) {
    std::unordered_set<std::string> ids;
    for (const Json& s : track["segments"]) {
        ids.insert(json_id_text(s["material_id"]));
        for (const Json& ref : s.value("extra_material_refs", Json::array()))
            ids.insert(json_id_text(ref));
    }
    return ids;
}

// Every array under "materials" is flattened into one map keyed by string id; non-object entries
// and non-string ids are skipped.
std::map<std::string, Json> materials_by_id(const Json& draft) {
    std::map<std::string, Json> out;
    for (const auto& [category, list] : draft["materials"].items())
        if (list.is_array())
            for (const Json& m : list)
                if (m.is_object() && m.contains("id") && m["id"].is_string()) out[m["id"]] = m;
    return out;
}

// A stored path with "##" keeps only what follows the last "##" and its leading slashes; a
// relative result is joined to the export folder, e.g. "x##/Resources/a.png" becomes
// out/Resources/a.png.
std::string absolute_media(const std::string& stored, const fs::path& final_dir) {
    std::string rest = stored;
    if (const size_t mark = stored.rfind("##"); mark != std::string::npos)
        rest = stored.substr(stored.find_first_not_of("/\\", mark + 2));
    return fs::path(rest).is_absolute() ? rest : (final_dir / rest).string();
}

// Accepts only lowercase hex in the 8-4-4-4-12 hyphenated form.
bool is_local_id(const std::string& id) {
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(id, uuid);
}

struct Span {
    // These starting values leave an empty track with start greater than end.
    std::int64_t start = INT64_MAX, end = 0;
};

// The earliest target start and latest target end over every segment.
Span span_of(const Json& track) {
    Span span;
    for (const Json& s : track["segments"]) {
        span.start = std::min(span.start, range(s, "target_timerange", "start"));
        span.end = std::max(span.end, range(s, "target_timerange", "start") +
                                          range(s, "target_timerange", "duration"));
    }
    return span;
}

// An ordered set, as std::includes needs below.
std::set<std::string> segment_ids(const Json& track) {
    std::set<std::string> ids;
    for (const Json& s : track["segments"]) ids.insert(json_id_text(s["id"]));
    return ids;
}

// The text of a caption material, in either content format.
std::string caption_text(const std::string& content) {
    // JSON content holds the words in "text"; any other content holds them between its first "["
    // and last "]".
    if (!content.empty() && content.front() == '{') return Json::parse(content)["text"];
    return content.substr(content.find('[') + 1, content.rfind(']') - content.find('[') - 1);
}

// A template's content with its text and style ranges taken out: what a caption keeps.
Json caption_style(const std::string& content) {
    // Non-JSON content keeps what comes before the first "[" and from the last "]" on.
    if (content.empty() || content.front() != '{')
        return content.substr(0, content.find('[')) + content.substr(content.rfind(']'));
    // JSON content loses its text and keeps only its first style, without the range that points
    // into that text.
    Json doc = Json::parse(content);
    doc.erase("text");
    Json styles = Json::array();
    if (!doc["styles"].empty()) styles.push_back(doc["styles"][0]);
    if (!styles.empty()) styles[0].erase("range");
    doc["styles"] = styles;
    return doc;
}

// Each instance takes a fixture name and whether the project uses one narration file per scene.
class FixtureExportTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(FixtureExportTest, ExportIntoRealDraft) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    const auto& [fixture, split] = GetParam();
    if (!fs::is_directory(capcut_fixtures_dir() / fixture)) GTEST_SKIP() << fixture << " absent";
    Inputs& in = inputs();
    ASSERT_TRUE(in.ok) << "could not generate the test media";
    const Project& project = split ? in.split : in.single;

    TempFolder temp;
    const fs::path template_dir = prepare_fixture(fixture, temp);
    DraftAnalyzer original(template_dir);
    const Json template_draft = original.draft();
    const Json template_meta = original.meta();
    const auto proto = original.find_image_prototype();
    ASSERT_TRUE(proto);
    size_t main_index = 0;
    while (&original.tracks()[main_index] != proto->main_track) ++main_index;
    const std::int64_t template_end = original.duration_us();
    // Files the export rewrites itself; every other template file must come out unchanged.
    std::set<std::string> owned = {original.draft_info_name(), DRAFT_META, VIRTUAL_STORE_NAME};
    for (const fs::path& mirror : original.draft_info_mirrors())
        owned.insert(mirror.lexically_relative(template_dir).generic_string());
    std::optional<size_t> caption_track;
    // The first text track with flag 1 counts as the caption track; it is looked for only when
    // captions are exported.
    for (size_t t = 0; t < template_draft["tracks"].size() && !split; ++t) {
        const Json& track = template_draft["tracks"][t];
        if (track["type"] == "text" && track.value("flag", 0) == 1 && !caption_track)
            caption_track = t;
    }
    const bool has_text =
        std::any_of(template_draft["tracks"].begin(), template_draft["tracks"].end(),
                    [](const Json& t) { return t["type"] == "text"; });

    fs::create_directories(temp / "out");
    ExportOptions options;
    options.template_dir = template_dir.string();
    options.output_parent = (temp / "out").string();
    options.export_name = "export";
    // Captions are exported only with the single narration.
    options.captions = !split;
    const ExportResult result = Exporter().export_project(project, options);
    ASSERT_TRUE(result.success) << [&] {
        std::string all;
        for (const auto& issue : result.report.issues) all += issue.text() + "\n";
        return all;
    }();
    const fs::path out(result.output_dir);
    EXPECT_TRUE(hidden_entries(temp / "out").empty());
    const ValidationReport validation = DraftValidator().validate(out);
    EXPECT_TRUE(validation.ok()) << validation.summary();
    EXPECT_FALSE(has_code(result.report, "AR_AUDIO"));  // every version here gets narration

    // Every file the export does not own is the template's, byte for byte, except CapCut's
    // lock file, which stays behind; new files are only the project's media.
    const auto template_files = files_below(template_dir);
    for (const std::string& rel : template_files) {
        if (owned.count(rel)) continue;
        // The lock file must not be copied.
        if (fs::path(rel).filename() == ".locked") {
            EXPECT_FALSE(fs::exists(out / rel)) << rel;
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(out / rel)) << rel;
        EXPECT_EQ(read_file(out / rel), read_file(template_dir / rel)) << rel;
    }
    for (const std::string& rel : files_below(out)) {
        if (template_files.count(rel)) continue;
        const std::string name = fs::path(rel).filename().string();
        // A new file must be a project medium or carry "_son_kare" in its name.
        EXPECT_TRUE(in.media_names.count(name) || name.find("_son_kare") != std::string::npos)
            << rel;
    }

    // Members the export does not own are untouched.
    DraftAnalyzer exported(out);
    const Json& draft = exported.draft();
    std::vector<std::string> keys, template_keys;
    // Top-level keys are collected in order, so the key lists below must match order as well as
    // content.
    for (const auto& [key, value] : draft.items()) {
        keys.push_back(key);
        // Only the tracks, the materials and the duration may differ from the template.
        if (key != "tracks" && key != "materials" && key != "duration") {
            EXPECT_EQ(value, template_draft[key]) << key;
        }
    }
    for (const auto& [key, value] : template_draft.items()) template_keys.push_back(key);
    EXPECT_EQ(keys, template_keys);

    // The timeline: clips where the project has them, the first pulled to 0 and every gap
    // closed by the clip before it (CapCut's magnetic main track), whatever the narration.
    std::vector<std::int64_t> starts;
    std::int64_t end = 0;
    // The first start is 0 because the main track pulls the first clip there; the end is the last
    // clip's end.
    for (const Clip& clip : project.timeline.clips) {
        starts.push_back(starts.empty() ? 0 : seconds_to_us(clip.start));
        end = seconds_to_us(clip.end);
    }
    // The two gaps are the 0.24 s before clip 1 and the 0.3 s before clip 10: 0.24 + 0.30 = 0.540
    // s, closed by 01.png and by 09.jpg before the pause.
    EXPECT_EQ(find_code(result.report, "AR_MAIN_GAPS")->message,
              "Closed 2 gaps on the main track (0.540s in all) by lengthening 01.png, 09.jpg");
    // The narration from 0: one file, or the scene files end to end in scene order.
    std::vector<std::pair<std::int64_t, std::int64_t>> narration_spans;  // start, length
    std::int64_t audio_us = 0;
    std::vector<std::string> narration_sources;
    // scan_audios supplies the scene files; their order sets the expected narration order.
    if (split) {
        for (const auto& [scene, file] : scan_audios(*project.paths.audio))
            narration_sources.push_back(file);
    } else {
        narration_sources.push_back(*project.paths.audio);
    }
    for (const std::string& file : narration_sources) {
        // A duration that cannot be read becomes a negative length, which no segment can match.
        const std::int64_t length = seconds_to_us(get_audio_duration(file).value_or(-1.0));
        narration_spans.emplace_back(audio_us, length);
        audio_us += length;
    }
    // With the single narration this is the audio end, 0.25 s past the last clip.
    const std::int64_t timeline_end = std::max(end, audio_us);

    // The tracks: the main track rebuilt, the narration appended, the rest cut at the end.
    const Json& tracks = draft["tracks"];
    // One narration track is appended, plus one new caption track when captions are exported, the
    // template has text tracks and none has flag 1.
    ASSERT_EQ(tracks.size(),
              template_draft["tracks"].size() + 1 + (!split && has_text && !caption_track ? 1 : 0));
    const auto now = materials_by_id(draft);
    const auto before = materials_by_id(template_draft);
    EXPECT_EQ(tracks[main_index].value("flag", 0), 0);
    // Materials the export may drop: those of the main track, audio tracks, caption tracks and
    // segments cut off past the end.
    std::unordered_set<std::string> replaceable =
        referenced_by(template_draft["tracks"][main_index]);
    for (size_t t = 0; t < template_draft["tracks"].size(); ++t) {
        const Json& old = template_draft["tracks"][t];
        const bool old_captions =
            !split && caption_track && old["type"] == "text" && old.value("flag", 0) == 1;
        // A caption track other than the one reused must end up empty.
        if (old_captions && t != caption_track) {
            // A second caption track holds the old narration's words too: emptied.
            EXPECT_TRUE(tracks[t]["segments"].empty()) << "track " << t;
        }
        // Rebuilt tracks are checked elsewhere; here only their materials join the replaceable
        // set.
        if (t == main_index || old["type"] == "audio" || old_captions) {
            const auto ids = referenced_by(old);
            replaceable.insert(ids.begin(), ids.end());
            continue;
        }
        // Kept: its clips that start before the end, the last one shortened to it.
        Json expected = Json::array();
        for (const Json& s : old["segments"]) {
            const std::int64_t start = range(s, "target_timerange", "start");
            // A segment starting at or after the end is dropped, and its materials may go with it.
            if (start >= timeline_end) {
                Json alone = Json::object();
                alone["segments"] = Json::array({s});
                const auto ids = referenced_by(alone);
                replaceable.insert(ids.begin(), ids.end());
                continue;
            }
            Json kept = s;
            const std::int64_t cut = timeline_end - start;
            // E.g. a segment at 9 s lasting 4 s with the end at 10 s keeps 1 s of target; at speed
            // 2 its source becomes at most 2 s.
            if (range(s, "target_timerange", "duration") > cut) {
                kept["target_timerange"]["duration"] = cut;
                if (s["source_timerange"].is_object())
                    kept["source_timerange"]["duration"] = std::min<std::int64_t>(
                        range(s, "source_timerange", "duration"),
                        std::llround(static_cast<double>(cut) * s.value("speed", 1.0)));
            }
            expected.push_back(kept);
        }
        EXPECT_EQ(tracks[t]["segments"], expected) << "track " << t;
    }
    // Every template material is either still present unchanged or one the export was allowed to
    // replace.
    for (const auto& [id, material] : before) {
        auto it = now.find(id);
        if (it == now.end())
            EXPECT_TRUE(replaceable.count(id)) << "removed: " << id;
        else
            EXPECT_EQ(it->second, material) << id;
    }
    EXPECT_TRUE(ReferenceResolver(exported).broken_references().empty());

    // Every clip has a material and extras of its own; source = target x speed on every
    // clip the export wrote; nothing ends after the draft's duration.
    std::map<std::string, int> uses;
    std::set<std::string> template_segments;
    // Segments copied unchanged from the template are exempt from the speed check below.
    for (const Json& track : template_draft["tracks"])
        for (const Json& s : track["segments"]) template_segments.insert(dump_compact(s));
    for (const Json& track : tracks)
        for (const Json& s : track["segments"]) {
            // Counting each reference across all tracks; the check after the loop requires every
            // id to be used once.
            for (const std::string& id : referenced_by(Json{{"segments", Json::array({s})}}))
                ++uses[id];
            // No segment on any track may end after the draft's duration.
            EXPECT_LE(
                range(s, "target_timerange", "start") + range(s, "target_timerange", "duration"),
                draft["duration"].get<std::int64_t>());
            if (!s["source_timerange"].is_object() || template_segments.count(dump_compact(s)))
                continue;
            const double speed = s.value("speed", 1.0);
            // One microsecond of rounding is allowed between source and target times speed.
            EXPECT_NEAR(static_cast<double>(range(s, "source_timerange", "duration")),
                        std::round(range(s, "target_timerange", "duration") * speed), 1.0)
                << dump_compact(s).substr(0, 200);
            for (const std::string& ref :
                 s.value("extra_material_refs", std::vector<std::string>{}))
                if (now.count(ref) && now.at(ref).value("type", "") == "speed") {
                    EXPECT_EQ(now.at(ref)["speed"].get<double>(), speed);
                }
        }
    for (const auto& [id, count] : uses) EXPECT_EQ(count, 1) << "shared: " << id;
    EXPECT_EQ(draft["duration"], timeline_end);

    // Materials of the user's files carry a local import's identity.
    for (const auto& [id, material] : now) {
        // Only materials whose file name is one of the project's media are checked.
        const std::string path = text(material, "path");
        if (path.empty() || !in.media_names.count(fs::path(path).filename().string())) continue;
        EXPECT_NE(text(material, "category_name"), "material_lib") << id;
        EXPECT_EQ(text(material, "category_id"), "") << id;
        // A music_id, when present, must look like a locally made identifier.
        if (material.contains("music_id")) {
            EXPECT_TRUE(is_local_id(text(material, "music_id"))) << text(material, "music_id");
        }
        EXPECT_NE(text(material, "type"), "music") << id;
        EXPECT_NE(text(material, "type"), "text_to_audio") << id;
    }

    // The main track holds the clips from 0, back to back.
    const Json& main = tracks[main_index]["segments"];
    std::int64_t at = 0;
    int holds = 0;
    std::set<std::int64_t> segment_starts;
    for (const Json& s : main) {
        // Each segment starts exactly where the previous one ended, so the track has no gap.
        EXPECT_EQ(range(s, "target_timerange", "start"), at);
        segment_starts.insert(at);
        at += range(s, "target_timerange", "duration");
        const Json& material = now.at(s["material_id"].get<std::string>());
        // Segments whose file name contains "_son_kare" are counted, as they come on top of one
        // segment per clip.
        if (text(material, "path").find("_son_kare") != std::string::npos) ++holds;
        // Videos must keep a speed between 0.9 and 1.5 and be muted.
        if (material["type"] == "video") {
            EXPECT_GE(s["speed"].get<double>(), 0.9);
            EXPECT_LE(s["speed"].get<double>(), 1.5);
            EXPECT_EQ(s["volume"], 0.0);
        } else {
            EXPECT_EQ(s.value("speed", 1.0), 1.0);
        }
    }
    // With every gap closed, the main track ends at the last clip's end.
    EXPECT_EQ(at, end);
    // Every clip start from the project is also a segment start.
    for (std::int64_t start : starts) EXPECT_TRUE(segment_starts.count(start)) << start;
    EXPECT_EQ(main.size(), starts.size() + holds);

    // Narration, also where the template had no sound.
    const Json& narration_track = tracks[template_draft["tracks"].size()];
    EXPECT_EQ(narration_track["type"], "audio");
    const Json& narration = narration_track["segments"];
    ASSERT_EQ(narration.size(), narration_spans.size());
    for (size_t i = 0; i < narration.size(); ++i) {
        const std::pair<std::int64_t, std::int64_t> span = {
            range(narration[i], "target_timerange", "start"),
            range(narration[i], "target_timerange", "duration")};
        EXPECT_EQ(span, narration_spans[i]) << i;
    }
    for (const Json& s : narration) {
        EXPECT_EQ(s["volume"], 1.0);
        EXPECT_EQ(s.value("speed", 1.0), 1.0);
        // Narration materials must be of type extract_music.
        EXPECT_EQ(now.at(json_id_text(s["material_id"]))["type"], "extract_music");
    }

    // Only background music (covering half the template or more) repeats to the end;
    // other sounds play once where they were.
    for (size_t t = 0; t < template_draft["tracks"].size(); ++t) {
        const Json& old = template_draft["tracks"][t];
        if (old["type"] != "audio" || old["segments"].empty()) continue;
        const Span span = span_of(old);
        // Background music spans at least half the template, e.g. 0–6 s of a 10 s template, since
        // 12 ≥ 10.
        const bool music = 2 * (span.end - span.start) >= template_end;
        const auto ids = segment_ids(tracks[t]);
        const auto old_ids = segment_ids(old);
        // New segment ids beyond the template's mean the track was repeated.
        const bool repeated =
            !std::includes(old_ids.begin(), old_ids.end(), ids.begin(), ids.end());
        // Repetition happens only for music that ended before the new end.
        EXPECT_EQ(repeated, music && span.end < timeline_end) << "track " << t;
        for (const Json& s : tracks[t]["segments"]) {
            // Every kept or repeated sound segment must play at volume 0.12.
            EXPECT_NEAR(s["volume"].get<double>(), 0.12, 1e-12);
        }
        // A repeated track that sounds at the last instant stops exactly there.
        if (music && span.start < timeline_end) {
            // Maps the last instant into the music's period, e.g. span 2–6 s and end 15 s give 2 +
            // (15 s − 1 µs − 2 s) mod 4 s ≈ 2.999999 s.
            const std::int64_t probe =
                span.start + (timeline_end - 1 - span.start) % (span.end - span.start);
            bool sounding = false;
            for (const Json& s : old["segments"]) {
                const std::int64_t s0 = range(s, "target_timerange", "start");
                sounding |= s0 <= probe && probe < s0 + range(s, "target_timerange", "duration");
            }
            // Only if the original sounds at that instant must the repeated track end exactly at
            // the new end.
            if (sounding) {
                EXPECT_EQ(span_of(tracks[t]).end, timeline_end) << "track " << t;
            }
        }
    }

    // Captions: the template's first caption with the subtitles' words and times.
    if (!split && has_text) {
        // Captions go to the reused caption track or to the track appended last.
        const Json& track = caption_track ? tracks[*caption_track] : tracks.back();
        EXPECT_EQ(track["type"], "text");
        const Json& captions = track["segments"];
        ASSERT_EQ(captions.size(), project.subtitles.size());
        std::string style;
        // The reference style is the first text segment's content, from tracks with flag 1 only
        // when a caption track exists.
        for (const Json& t : template_draft["tracks"])
            for (const Json& s : t["segments"])
                if (style.empty() && t["type"] == "text" &&
                    (!caption_track || t.value("flag", 0) == 1))
                    style = text(before.at(json_id_text(s["material_id"])), "content");
        for (size_t i = 0; i < captions.size(); ++i) {
            const Subtitle& sub = project.subtitles[i];
            const std::string content =
                text(now.at(json_id_text(captions[i]["material_id"])), "content");
            // Index i % 3 == 2 is scene i + 1, a multiple of 3: its italic tags and bracketed part
            // are gone, and only this prefix is compared.
            const std::string words = i % 3 == 2 ? fmt::format("Scene {} 🌊 ", i + 1)
                                                 : fmt::format("Scene {}\nline two", i + 1);
            EXPECT_EQ(caption_text(content).substr(0, words.size()), words) << content;
            EXPECT_EQ(caption_style(content), caption_style(style)) << content;
            // Captions start at the subtitles' own times, not at the shifted main track times.
            EXPECT_EQ(range(captions[i], "target_timerange", "start"), seconds_to_us(sub.start));
        }
    } else if (!split) {
        // A template without text tracks must produce the AR_CAPTIONS finding instead.
        EXPECT_TRUE(has_code(result.report, "AR_CAPTIONS"));
    }

    // The meta document: owned members rewritten, every other one kept, the media listed
    // once each, and CapCut's media bin naming exactly the listed items.
    const Json& meta = exported.meta();
    // Members the export rewrites in the meta document; all others must match the template.
    const std::set<std::string> meta_owned = {"draft_name",  "draft_fold_path", "draft_root_path",
                                              "draft_id",    "tm_draft_create", "tm_draft_modified",
                                              "tm_duration", "draft_materials"};
    for (const auto& [key, value] : template_meta.items())
        if (!meta_owned.count(key)) {
            EXPECT_EQ(meta[key], value) << key;
        }
    EXPECT_EQ(meta["draft_name"], "export");
    EXPECT_EQ(meta["draft_fold_path"], out.string());
    if (meta.contains("tm_duration")) {
        EXPECT_EQ(meta["tm_duration"], draft["duration"]);
    }
    // Kinds of media the template's meta lists with a file path; only these kinds are checked
    // below.
    std::set<std::string> template_kinds, listed, item_ids;
    for (const Json& group : template_meta["draft_materials"])
        for (const Json& item : group["value"])
            if (!text(item, "file_Path").empty()) template_kinds.insert(text(item, "metetype"));
    for (const Json& group : meta["draft_materials"])
        for (const Json& item : group["value"]) {
            const std::string file = text(item, "file_Path");
            // Items without a file path are skipped; the rest must appear once after normalising.
            const std::string key = file.empty() ? file : absolute_media(file, out);
            EXPECT_TRUE(key.empty() ||
                        listed.insert(fs::path(key).lexically_normal().string()).second)
                << "listed twice: " << file;
            item_ids.insert(json_id_text(item["id"]));
        }
    // Stills are checked under the given kind, videos as "video", and only where the template
    // listed that kind.
    auto expect_listed = [&](const Json& segments, const std::string& kind_of_stills) {
        for (const Json& s : segments) {
            const Json& material = now.at(s["material_id"].get<std::string>());
            const std::string kind = material["type"] == "video" ? "video" : kind_of_stills;
            if (template_kinds.count(kind)) {
                const fs::path file = absolute_media(text(material, "path"), out);
                EXPECT_TRUE(listed.count(file.lexically_normal().string())) << file;
            }
        }
    };
    expect_listed(main, "photo");
    expect_listed(narration, "music");
    // The media bin file exists only for some templates.
    if (fs::exists(out / VIRTUAL_STORE_NAME)) {
        // The media bin names media items (and its own folders): no item that left the
        // media list stays in it, and every new item is in it.
        std::set<std::string> template_items, children;
        for (const Json& group : template_meta["draft_materials"])
            for (const Json& item : group["value"]) template_items.insert(json_id_text(item["id"]));
        const Json store = load_doc(out / VIRTUAL_STORE_NAME);
        for (const Json& group : store["draft_virtual_store"])
            for (const Json& entry : group["value"])
                if (entry.contains("child_id")) children.insert(json_id_text(entry["child_id"]));
        for (const std::string& child : children)
            if (template_items.count(child)) {
                EXPECT_TRUE(item_ids.count(child)) << "gone: " << child;
            }
        // New items must be in the media bin only when the bin names children at all.
        if (!children.empty())
            for (const std::string& item : item_ids)
                if (!template_items.count(item)) {
                    EXPECT_TRUE(children.count(item)) << "not in the media bin: " << item;
                }
    }
}

// E.g. "win150-mixed" with split becomes "win150_mixed_split"; any non-alphanumeric character
// turns into "_".
std::string name_of(const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
    std::string name = std::get<0>(info.param) + (std::get<1>(info.param) ? "_split" : "_single");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Five fixtures times both narration forms make ten tests.
INSTANTIATE_TEST_SUITE_P(RealDrafts, FixtureExportTest,
                         ::testing::Combine(::testing::Values("mac430-single-photo", "win150-mixed",
                                                              "win380-subtitles", "win620-effects",
                                                              "win811-timelines"),
                                            ::testing::Bool()),
                         name_of);

// The fixture is passed in place, with no copy, and must be refused with TPL_PROTO_IMAGE before
// any backup or output is written.
TEST(FixtureExportRefusalTest, ADraftWithoutVisualClipIsRefusedBeforeAnythingIsWritten) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    if (!fs::is_directory(capcut_fixtures_dir() / "mac220-tts-text")) GTEST_SKIP();
    Inputs& in = inputs();
    ASSERT_TRUE(in.ok);
    TempFolder temp;
    fs::create_directories(temp / "out");
    ExportOptions options;
    options.template_dir = (capcut_fixtures_dir() / "mac220-tts-text").string();
    options.output_parent = (temp / "out").string();
    options.export_name = "export";
    const ExportResult result =
        Exporter((temp / "backups").string()).export_project(in.single, options);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(has_code(result.report, "TPL_PROTO_IMAGE"));
    EXPECT_TRUE(fs::is_empty(temp / "out"));
    EXPECT_FALSE(fs::exists(temp / "backups"));
}

}  // namespace
}  // namespace vf::test
