// Exports of a generated 20-clip project (stills, two short videos, narration as one file
// or one file per scene) into copies of real CapCut drafts.
#include <gtest/gtest.h>

#include <unordered_set>

#include "audio/audio_probe.h"
#include "capcut/exporter.h"
#include "capcut/reference_resolver.h"
#include "export_test_support.h"
#include "utils/image_discovery.h"

namespace vf::test {
namespace {

constexpr int CLIPS = 20;

// The generated inputs, made once for all fixtures.
struct Inputs {
    TempFolder temp;
    Project single;
    Project split;
    std::set<std::string> media_names;  // file names the export may add
    bool ok = false;
};

Inputs& inputs() {
    static Inputs* made = [] {
        auto* in = new Inputs;
        ensure_gui_app();
        const fs::path images = in->temp / "images";
        std::vector<std::string> names;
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
            if (fs::exists(images / name)) continue;
            if (name == "05.mp4" && !make_video(images / name, 2.0)) return in;
            if (name == "12.mp4" && !make_video(images / name, 1.0)) return in;
            if (name.find(".mp4") == std::string::npos)
                make_still(images / name, 40 + 4 * static_cast<int>(in->media_names.size()), 30,
                           static_cast<int>(in->media_names.size()));
            in->media_names.insert(name == "07.jfif" ? "07.jpg" : name);
        }
        double at = 0.0;
        for (int i = 1; i <= CLIPS; ++i) {
            Clip clip;
            clip.scene = i;
            clip.image = names[i - 1];
            clip.start = at;
            at += i == 5 ? 1.0 : i == 12 ? 2.0 : 0.7 + 0.05 * i + 1.0 / 3.0;
            clip.end = at;
            in->single.timeline.clips.push_back(clip);
        }
        in->single.images = scan_images(images.string());
        in->split = in->single;
        const fs::path narration = in->temp / "narration.wav";
        if (!make_tone_wav(narration, at + 0.25)) return in;
        in->single.paths.audio = narration.string();
        in->single.audio_duration = get_audio_duration(narration.string()).value_or(0.0);
        in->media_names.insert("narration.wav");
        for (int i = 1; i <= CLIPS; ++i) {
            const std::string name = fmt::format("{}.wav", i);
            if (!make_tone_wav(in->temp / "scenes" / name, 0.6 + 0.02 * i, 300 + 10 * i)) return in;
            in->media_names.insert(name);
        }
        in->split.paths.audio = (in->temp / "scenes").string();
        in->ok = true;
        return in;
    }();
    return *made;
}

std::string text(const Json& object, const char* key) {
    const Json* value = member(object, key);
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

std::map<std::string, Json> materials_by_id(const Json& draft) {
    std::map<std::string, Json> out;
    for (const auto& [category, list] : draft["materials"].items())
        if (list.is_array())
            for (const Json& m : list)
                if (m.is_object() && m.contains("id") && m["id"].is_string()) out[m["id"]] = m;
    return out;
}

std::string absolute_media(const std::string& stored, const fs::path& final_dir) {
    std::string rest = stored;
    if (const size_t mark = stored.rfind("##"); mark != std::string::npos)
        rest = stored.substr(stored.find_first_not_of("/\\", mark + 2));
    return fs::path(rest).is_absolute() ? rest : (final_dir / rest).string();
}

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
    ProjectAnalyzer original(template_dir);
    const Json template_draft = original.draft();
    const Json template_meta = original.meta();
    const auto proto = original.find_image_prototype();
    ASSERT_TRUE(proto);
    size_t main_index = 0;
    while (&original.tracks()[main_index] != proto->track) ++main_index;
    const bool has_audio_proto = original.find_audio_prototype().has_value();
    std::set<std::string> owned = {original.draft_info_name(), DRAFT_META};
    for (const fs::path& mirror : original.draft_info_mirrors())
        owned.insert(mirror.lexically_relative(template_dir).generic_string());

    fs::create_directories(temp / "out");
    ExportOptions options;
    options.template_dir = template_dir.string();
    options.output_parent = (temp / "out").string();
    options.export_name = "export";
    const ExportResult result = Exporter().export_project(project, options);
    ASSERT_TRUE(result.success) << [&] {
        std::string all;
        for (const auto& issue : result.report.issues) all += issue.text() + "\n";
        return all;
    }();
    const fs::path out(result.output_dir);
    EXPECT_TRUE(hidden_entries(temp / "out").empty());
    const ValidationReport validation = ProjectValidator().validate(out);
    EXPECT_TRUE(validation.ok()) << validation.summary();

    // Every file the export does not own is the template's, byte for byte; new files are
    // only the project's media.
    const auto template_files = files_below(template_dir);
    for (const std::string& rel : template_files) {
        if (owned.count(rel)) continue;
        ASSERT_TRUE(fs::is_regular_file(out / rel)) << rel;
        EXPECT_EQ(read_file(out / rel), read_file(template_dir / rel)) << rel;
    }
    for (const std::string& rel : files_below(out)) {
        if (template_files.count(rel)) continue;
        const std::string name = fs::path(rel).filename().string();
        EXPECT_TRUE(in.media_names.count(name) || name.find("_son_kare") != std::string::npos)
            << rel;
    }

    // Members the export does not own are untouched.
    ProjectAnalyzer exported(out);
    const Json& draft = exported.draft();
    std::vector<std::string> keys, template_keys;
    for (const auto& [key, value] : draft.items()) {
        keys.push_back(key);
        if (key != "tracks" && key != "materials" && key != "duration") {
            EXPECT_EQ(value, template_draft[key]) << key;
        }
    }
    for (const auto& [key, value] : template_draft.items()) template_keys.push_back(key);
    EXPECT_EQ(keys, template_keys);
    const Json& tracks = draft["tracks"];
    ASSERT_EQ(tracks.size(), template_draft["tracks"].size() + (has_audio_proto ? 1 : 0));
    std::unordered_set<std::string> replaceable =
        referenced_by(template_draft["tracks"][main_index]);
    for (size_t t = 0; t < template_draft["tracks"].size(); ++t) {
        const Json& before = template_draft["tracks"][t];
        if (before["type"] == "audio") {
            const auto ids = referenced_by(before);
            replaceable.insert(ids.begin(), ids.end());
        } else if (t != main_index) {
            EXPECT_EQ(tracks[t], before) << "track " << t;
        }
    }
    const auto now = materials_by_id(draft);
    for (const auto& [id, material] : materials_by_id(template_draft)) {
        auto it = now.find(id);
        if (it == now.end())
            EXPECT_TRUE(replaceable.count(id)) << "removed: " << id;
        else
            EXPECT_EQ(it->second, material) << id;
    }
    EXPECT_TRUE(ReferenceResolver(exported).broken_references().empty());
    // Clip times are exact microseconds.
    const auto scene_files =
        split ? scan_audios(*project.paths.audio) : std::map<int, std::string>{};
    std::vector<std::int64_t> starts;
    std::int64_t end = 0;
    for (const Clip& clip : project.timeline.clips) {
        std::int64_t start = seconds_to_us(clip.start);
        std::int64_t length = seconds_to_us(clip.end) - start;
        if (split) {  // laid back to back, each as long as its scene's narration
            start = end;
            length = seconds_to_us(get_audio_duration(scene_files.at(clip.scene)).value_or(-1.0));
        }
        starts.push_back(start);
        end = start + length;
    }
    const Json& main = tracks[main_index]["segments"];
    std::int64_t at = 0;
    int holds = 0;
    std::set<std::int64_t> segment_starts;
    for (const Json& s : main) {
        EXPECT_EQ(range(s, "target_timerange", "start"), at);
        segment_starts.insert(at);
        at += range(s, "target_timerange", "duration");
        const Json& material = now.at(s["material_id"].get<std::string>());
        if (text(material, "path").find("_son_kare") != std::string::npos) ++holds;
        if (material["type"] == "video") {
            const double speed = s["speed"].get<double>();
            EXPECT_GE(speed, 0.9);
            EXPECT_LE(speed, 1.5);
            EXPECT_EQ(s["volume"], 0.0);
            EXPECT_NEAR(range(s, "source_timerange", "duration"),
                        range(s, "target_timerange", "duration") * speed, 1000.0);
        }
    }
    EXPECT_EQ(at, end);
    for (std::int64_t start : starts) EXPECT_TRUE(segment_starts.count(start)) << start;
    EXPECT_EQ(main.size(), starts.size() + holds);

    // Narration and looped music end at the timeline end.
    const std::int64_t audio_us = split ? 0 : seconds_to_us(project.audio_duration);
    const std::int64_t timeline_end = std::max(end, audio_us);
    if (has_audio_proto) {
        const Json& narration = tracks.back()["segments"];
        ASSERT_EQ(narration.size(), split ? starts.size() : 1u);
        const Json& last = narration.back();
        EXPECT_EQ(
            range(last, "target_timerange", "start") + range(last, "target_timerange", "duration"),
            timeline_end);
        for (size_t i = 0; split && i < starts.size(); ++i) {
            EXPECT_EQ(range(narration[i], "target_timerange", "start"), starts[i]);
        }
    }
    for (size_t t = 0; t < template_draft["tracks"].size(); ++t) {
        const Json& before = template_draft["tracks"][t];
        if (before["type"] != "audio" || before["segments"].empty()) continue;
        std::int64_t span_start = INT64_MAX, span_end = 0, last_end = 0;
        for (const Json& s : before["segments"]) {
            span_start = std::min(span_start, range(s, "target_timerange", "start"));
            span_end = std::max(span_end, range(s, "target_timerange", "start") +
                                              range(s, "target_timerange", "duration"));
        }
        for (const Json& s : tracks[t]["segments"]) {
            EXPECT_LT(range(s, "target_timerange", "start"), timeline_end);
            EXPECT_NEAR(s["volume"].get<double>(), 0.12, 1e-12);
            last_end = std::max(last_end, range(s, "target_timerange", "start") +
                                              range(s, "target_timerange", "duration"));
        }
        EXPECT_LE(last_end, timeline_end);
        // When the repeated music plays at the last instant, it must stop exactly there.
        if (span_start < timeline_end) {
            const std::int64_t probe =
                span_start + (timeline_end - 1 - span_start) % (span_end - span_start);
            bool sounding = false;
            for (const Json& s : before["segments"]) {
                const std::int64_t s0 = range(s, "target_timerange", "start");
                sounding |= s0 <= probe && probe < s0 + range(s, "target_timerange", "duration");
            }
            if (sounding) {
                EXPECT_EQ(last_end, timeline_end) << "track " << t;
            }
        }
    }
    std::int64_t longest = 0;
    for (const Json& track : tracks)
        for (const Json& s : track["segments"])
            longest = std::max(longest, range(s, "target_timerange", "start") +
                                            range(s, "target_timerange", "duration"));
    EXPECT_EQ(draft["duration"],
              std::max(longest, audio_us));  // the narration counts even unexported

    // The meta document: owned members rewritten, every other one kept, the media listed.
    const Json& meta = exported.meta();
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
    std::set<std::string> template_kinds, listed;
    for (const Json& group : template_meta["draft_materials"])
        for (const Json& item : group["value"])
            if (!text(item, "file_Path").empty()) template_kinds.insert(text(item, "metetype"));
    for (const Json& group : meta["draft_materials"])
        for (const Json& item : group["value"]) listed.insert(text(item, "file_Path"));
    auto expect_listed = [&](const Json& segments, const std::string& kind_of_stills) {
        for (const Json& s : segments) {
            const Json& material = now.at(s["material_id"].get<std::string>());
            const std::string kind = material["type"] == "video" ? "video" : kind_of_stills;
            if (template_kinds.count(kind)) {
                EXPECT_TRUE(listed.count(absolute_media(text(material, "path"), out)))
                    << text(material, "path");
            }
        }
    };
    expect_listed(main, "photo");
    if (has_audio_proto) expect_listed(tracks.back()["segments"], "music");
}

std::string name_of(const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
    std::string name = std::get<0>(info.param) + (std::get<1>(info.param) ? "_split" : "_single");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RealDrafts, FixtureExportTest,
                         ::testing::Combine(::testing::Values("mac430-single-photo", "win150-mixed",
                                                              "win380-subtitles", "win620-effects",
                                                              "win811-timelines"),
                                            ::testing::Bool()),
                         name_of);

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
