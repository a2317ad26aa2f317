// The audio side of a replacement and the finishing steps: narration tracks, the
// template's music fitted to the new end, paths into the template, duration and meta.
#include <gtest/gtest.h>

#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/reference_resolver.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// SetUp makes two stills of different sizes and four audio files whose content is just "wav";
// audio lengths come from the durations given to fake_tools, as in the split narration test.
class AudioReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        make_still(temp_ / "img" / "01.png", 32, 18, 1);
        make_still(temp_ / "img" / "02.png", 16, 16, 2);
        for (const char* name : {"narr.wav", "s1.wav", "s2.wav", "s3.wav"})
            write_file(temp_ / "audio" / name, "wav");
    }
    // Writes the small draft into work_, with an optional edit of the draft and meta documents,
    // then rebuilds the analyzer over work_ with final_ as the folder the export will end up in.
    void open(const std::function<void(Json&, Json&)>& edit = {}) {
        write_small_draft(work_, edit);
        analyzer_.emplace(work_, final_);
    }
    ClipSpec still(const std::string& name, std::int64_t start, std::int64_t duration,
                   int scene = 1) {
        return {name, (temp_ / "img" / name).string(), start, duration, scene};
    }
    std::string audio(const char* name) { return (temp_ / "audio" / name).string(); }
    // Returns a mutable reference into the analyzer's draft, so reads after replace() see the
    // replacer's edits.
    Json& track(size_t i) { return analyzer_->draft()["tracks"][i]; }
    // Returns null when no material carries the id, which lets tests check that materials were
    // removed.
    const Json* material(const std::string& id) {
        const auto found = analyzer_->material_by_id(id);
        return found ? found->material : nullptr;
    }
    TempFolder temp_;
    fs::path work_ = temp_ / ".out.partial-00000000";
    fs::path final_ = temp_ / "out";
    std::optional<DraftAnalyzer> analyzer_;
};

// Every case uses a 150 s story, and the expected segments imply a 60 s template music clip.
// Looping gives clips at 0, 60 and 120 s, the last cut to 30 s. Without looping one 60 s clip
// remains. Under narration the volume is 0.12; without it the volume is 1.0 and the message omits
// it. Music starting at 200 s, past the end, is removed entirely.
TEST_F(AudioReplaceTest, TemplateMusicIsLoopedCutAndTurnedDownUnderTheNarration) {
    struct Case {
        bool narrated;
        bool loop;
        std::int64_t music_start;
        std::vector<std::int64_t> starts;
        std::vector<std::int64_t> durations;
        double volume;
        std::string finding;
    };
    const std::vector<Case> cases = {
        {true,
         true,
         0,
         {0, 60000000, 120000000},
         {60000000, 60000000, 30000000},
         0.12,
         "Template audio fitted to 150.0s (3 segment(s), volume 12%)"},
        {true,
         false,
         0,
         {0},
         {60000000},
         0.12,
         "Template audio fitted to 150.0s (1 segment(s), volume 12%)"},
        {false,
         true,
         0,
         {0, 60000000, 120000000},
         {60000000, 60000000, 30000000},
         1.0,
         "Template audio fitted to 150.0s (3 segment(s))"},
        {true,
         true,
         200000000,
         {},
         {},
         0.0,
         "Template audio fitted to 150.0s (0 segment(s), volume 12%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding);
        // The work folder is cleared so each case starts from a freshly written draft.
        fs::remove_all(work_);
        open([&](Json& d, Json&) {
            d["tracks"][2]["segments"][0]["target_timerange"]["start"] = c.music_start;
        });
        AssetReplacer replacer(*analyzer_, fake_tools({}));
        ValidationReport report;
        // The arguments are the clips, the narration file or none, the narration length in µs (0
        // when there is none), the draft name, the report, an empty split map, no template folder,
        // the music volume under narration, and the loop flag.
        replacer.replace({still("01.png", 0, 150000000)},
                         c.narrated ? std::optional(audio("narr.wav")) : std::nullopt,
                         c.narrated ? 150000000 : 0, "out", report, {}, std::nullopt, 0.12, c.loop);

        const Json& music = track(2)["segments"];
        ASSERT_EQ(music.size(), c.starts.size());
        std::unordered_set<std::string> extras, materials;
        for (size_t i = 0; i < music.size(); ++i) {
            EXPECT_EQ(music[i]["target_timerange"]["start"], c.starts[i]);
            EXPECT_EQ(music[i]["target_timerange"]["duration"], c.durations[i]);
            // A clip may play less of the source than its slot, so the 30 s tail only needs to fit
            // within it.
            EXPECT_LE(music[i]["source_timerange"]["duration"].get<std::int64_t>(), c.durations[i]);
            EXPECT_EQ(music[i]["volume"], c.volume);
            EXPECT_EQ(music[i]["last_nonzero_volume"], c.volume);
            // Each repetition has its own material, of the same file.
            const std::string id = music[i]["material_id"];
            // insert().second is false on a repeated id, which would mean two repetitions share
            // one material.
            EXPECT_TRUE(materials.insert(id).second) << id;
            ASSERT_NE(material(id), nullptr);
            EXPECT_EQ((*material(id))["path"], TOKEN + "/Resources/local/music.mp3");
            // Extra material refs must also be unique across all repetitions, and each one must
            // resolve to a material.
            for (const Json& ref : music[i]["extra_material_refs"]) {
                EXPECT_TRUE(extras.insert(ref.get<std::string>()).second);
                EXPECT_NE(material(ref.get<std::string>()), nullptr);
            }
        }
        // The music material and its beat material survive only while at least one music clip
        // remains.
        EXPECT_EQ(material("MUSIC-MAT") != nullptr, !c.starts.empty());
        EXPECT_EQ(material("BEAT-1") != nullptr, !c.starts.empty());
        EXPECT_EQ(find_code(report, "AR_MUSIC")->message, c.finding);
        // No reference may dangle after clips and materials have been removed or duplicated.
        EXPECT_TRUE(ReferenceResolver(*analyzer_).broken_references().empty());

        const Json& tracks = analyzer_->draft()["tracks"];
        // Narration adds a fourth, audio track; without narration the draft keeps its three
        // tracks.
        ASSERT_EQ(tracks.size(), c.narrated ? 4u : 3u);
        EXPECT_EQ(analyzer_->draft()["duration"], 150000000);
        if (!c.narrated) continue;
        const Json& narration = tracks[3];
        EXPECT_EQ(narration["type"], "audio");
        EXPECT_NE(narration["id"], "TRACK-MUSIC");
        ASSERT_EQ(narration["segments"].size(), 1u);
        const Json& segment = narration["segments"][0];
        EXPECT_EQ(segment["target_timerange"], (Json{{"duration", 150000000}, {"start", 0}}));
        EXPECT_EQ(segment["volume"], 1.0);
        const Json* narration_material = material(segment["material_id"].get<std::string>());
        ASSERT_NE(narration_material, nullptr);
        EXPECT_EQ((*narration_material)["path"], TOKEN + "/Resources/local/narr.wav");
        EXPECT_EQ((*narration_material)["name"], "narr.wav");
        EXPECT_EQ((*narration_material)["duration"], 150000000);
        EXPECT_NE((*narration_material)["music_id"], "5f3c1d2e-aaaa-bbbb-cccc-111122223333");
        EXPECT_EQ(find_code(report, "AR_AUDIO_OK")->message, "Narration exported (150.00s)");
        // The narration file is copied unchanged into the work folder's Resources/local.
        EXPECT_EQ(read_file(work_ / "Resources/local/narr.wav"), "wav");
    }
}

// A narration file per scene: the images stay where the user cut them, the scene files
// follow one another from 0 in scene order (as the window joins them), and the draft lasts
// as long as the longer of the two.
TEST_F(AudioReplaceTest, SplitNarrationPlaysEndToEndUnderImagesKeptAtTheirCuts) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> cuts;  // image clip boundaries, first start to last end
        std::int64_t draft_end;
        const char* music;
    };
    // Narration: 4.2 + 3.1 + 5.0 s; scene 4's file is unreadable, scene 5's missing.
    const std::vector<Case> cases = {
        {"images end later",
         {0, 3500000, 7300000, 9000000, 14000000},
         14000000,
         "Template audio fitted to 14.0s (1 segment(s), volume 12%)"},
        {"narration ends later",
         {0, 4700000, 6000000, 8000000, 10000000},
         12300000,
         "Template audio fitted to 12.3s (1 segment(s), volume 12%)"},
    };
    // s4.wav is overwritten and left without a duration in fake_tools, and missing.wav never
    // exists, so both scenes are skipped.
    write_file(temp_ / "audio" / "s4.wav", "unreadable");
    // The entries are written out of order, but std::map sorts them by scene number, so the files
    // are laid out as scenes 1, 2, 3.
    const std::map<int, std::string> split = {{3, audio("s3.wav")},
                                              {1, audio("s1.wav")},
                                              {2, audio("s2.wav")},
                                              {4, audio("s4.wav")},
                                              {5, audio("missing.wav")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        open();
        AssetReplacer replacer(*analyzer_,
                               fake_tools({}, {{"s1.wav", 4.2}, {"s2.wav", 3.1}, {"s3.wav", 5.0}}));
        ValidationReport report;
        std::vector<ClipSpec> clips;
        // N+1 cuts make N clips that alternate between the two images, with scene numbers from 1
        // upward; for example, 0, 3.5, 7.3, 9 and 14 s give four clips for scenes 1 to 4.
        for (size_t i = 0; i + 1 < c.cuts.size(); ++i)
            clips.push_back(still(i % 2 ? "02.png" : "01.png", c.cuts[i], c.cuts[i + 1] - c.cuts[i],
                                  static_cast<int>(i) + 1));
        replacer.replace(clips, audio("narr.wav"), 0, "out", report, split, std::nullopt, 0.12,
                         true);

        const Json& main = track(0)["segments"];
        ASSERT_EQ(main.size(), clips.size());
        for (size_t i = 0; i < clips.size(); ++i)
            EXPECT_EQ(main[i]["target_timerange"],
                      (Json{{"duration", clips[i].duration_us}, {"start", clips[i].start_us}}))
                << i;
        // The narration runs 4.2 s, then 3.1 s from 4.2 s, then 5.0 s from 7.3 s, ending at 12.3
        // s. The first case's images end at 14 s, so the draft lasts 14 s; the second case's
        // images end at 10 s, so it lasts 12.3 s.
        const Json& narration = track(3)["segments"];
        const std::vector<std::pair<std::string, Json>> expected = {
            {"s1.wav", Json{{"duration", 4200000}, {"start", 0}}},
            {"s2.wav", Json{{"duration", 3100000}, {"start", 4200000}}},
            {"s3.wav", Json{{"duration", 5000000}, {"start", 7300000}}}};
        ASSERT_EQ(narration.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(narration[i]["target_timerange"], expected[i].second) << i;
            const Json* file = material(narration[i]["material_id"].get<std::string>());
            ASSERT_NE(file, nullptr);
            EXPECT_EQ((*file)["name"], expected[i].first);
            EXPECT_EQ((*file)["duration"], expected[i].second["duration"]);
        }
        EXPECT_EQ(analyzer_->draft()["tracks"].size(), 4u);
        // The image clips cover their timeline without holes, so no gap finding is expected.
        EXPECT_FALSE(has_code(report, "AR_MAIN_GAPS"));
        EXPECT_EQ(find_code(report, "AR_AUDIO_SPLIT_OK")->message,
                  "Exported 3 split audio clips to CapCut, end to end (12.30s)");
        // The skipped files are listed in scene order by file name.
        EXPECT_EQ(find_code(report, "AR_AUDIO_SPLIT_SKIPPED")->message,
                  "Left out narration files that cannot be read: s4.wav, missing.wav; the files "
                  "after them follow on without a pause");
        EXPECT_EQ(find_code(report, "AR_MUSIC")->message, c.music);
        EXPECT_EQ(analyzer_->draft()["duration"], c.draft_end);
    }
}

// Removing track 2 together with an unknown version leaves no audio clip to copy, so the narration
// is skipped with a warning and the draft keeps its two tracks.
TEST_F(AudioReplaceTest, WithoutAudioPrototypeOrFilesTheNarrationOnlyWarns) {
    // A version whose sound clips are unknown: no shape to build the narration from.
    open([](Json& d, Json&) {
        d["tracks"].erase(2);
        d["new_version"] = "999.0.0";
    });
    AssetReplacer replacer(*analyzer_, fake_tools({}));
    ValidationReport report;
    replacer.replace({still("01.png", 0, 1000000)}, audio("narr.wav"), 1000000, "out", report);
    EXPECT_EQ(find_code(report, "AR_AUDIO")->message,
              "Template has no audio clip prototype; narration was not exported");
    EXPECT_EQ(analyzer_->draft()["tracks"].size(), 2u);

    fs::remove_all(work_);
    open();
    AssetReplacer second(*analyzer_, fake_tools({}));
    ValidationReport split_report;
    // The only clip belongs to scene 7 while the split map names only scene 1, so no split
    // narration can be placed.
    second.replace({still("01.png", 0, 1000000, 7)}, std::nullopt, 0, "out", split_report,
                   {{1, audio("s1.wav")}});
    EXPECT_TRUE(has_code(split_report, "AR_AUDIO_SPLIT_EMPTY"));
    ValidationReport unknown_length;
    AssetReplacer third(*analyzer_, fake_tools({}));
    // Passing 0 as the length, with fake_tools given no durations, leaves the narration's length
    // unknown.
    third.replace_audio(audio("narr.wav"), 0, unknown_length);
    EXPECT_EQ(find_code(unknown_length, "AR_AUDIO_DUR")->message,
              "Audio duration unknown; narration was not exported");
}

TEST_F(AudioReplaceTest, MetaDocumentListsExactlyTheMediaTheDraftUses) {
    const fs::path template_dir = temp_ / "template";
    open([&](Json& d, Json&) {
        // The sticker lies inside the template folder; passing template_dir to replace() should
        // rewrite its path to the same place under final_.
        d["materials"]["stickers"] = Json::array(
            {Json{{"id", "STICKER-1"}, {"path", (template_dir / "stickers/s.png").string()}}});
        // The text clip is stretched to 200 s so that it reaches past the 150 s story.
        d["tracks"][1]["segments"][0]["target_timerange"]["duration"] = 200000000;
    });
    AssetReplacer replacer(*analyzer_, fake_tools({}));
    ValidationReport report;
    replacer.replace({still("01.png", 0, 100000000), still("02.png", 100000000, 50000000)},
                     audio("narr.wav"), 150000000, "My Export", report, {}, template_dir.string(),
                     0.12, true);

    EXPECT_EQ((*material("STICKER-1"))["path"], (final_ / "stickers/s.png").string());
    // The text clip reached further: it is cut at the story's end, which stays the length.
    EXPECT_EQ(analyzer_->draft()["duration"], 150000000);
    EXPECT_EQ(analyzer_->draft()["tracks"][1]["segments"][0]["target_timerange"]["duration"],
              150000000);

    // The meta document is read from the work folder, yet its folder paths must already name
    // final_ and its parent.
    const Json meta = load_doc(work_ / "draft_meta_info.json");
    EXPECT_EQ(meta["draft_name"], "My Export");
    EXPECT_EQ(meta["draft_fold_path"], final_.string());
    EXPECT_EQ(meta["draft_root_path"], temp_.path().string());
    EXPECT_NE(meta["draft_id"], "8d4b6c1e-0000-4000-8000-00000000abcd");
    // The draft id must be newly made, with the 36-character length of a UUID string.
    EXPECT_EQ(meta["draft_id"].get<std::string>().size(), 36u);
    EXPECT_EQ(meta["tm_duration"], 150000000);
    EXPECT_GT(meta["tm_draft_create"].get<std::int64_t>(), 1600000000000000);

    std::map<std::string, Json> items;
    // Items are keyed by file_Path, and items without a path share the "(none)" key, so the
    // expected set needs one entry with no path plus the four media files.
    for (const Json& item : meta["draft_materials"][0]["value"])
        items[item.value("file_Path", "(none)")] = item;
    const std::string local = (final_ / "Resources/local").string();
    const std::set<std::string> expected = {"(none)", local + "/01.png", local + "/02.png",
                                            local + "/music.mp3", local + "/narr.wav"};
    std::set<std::string> listed;
    for (const auto& [path, item] : items) listed.insert(path);
    EXPECT_EQ(listed, expected);
    const Json& photo = items[local + "/01.png"];
    EXPECT_EQ(photo["metetype"], "photo");
    EXPECT_EQ(photo["extra_info"], "01.png");
    EXPECT_EQ(photo["md5"], "");
    EXPECT_EQ(photo["width"], 32);
    EXPECT_EQ(photo["duration"], 5000000);  // photos keep the prototype item's length
    EXPECT_NE(photo["id"], "0a1b-photo");
    // The millisecond import time divided by MICROS must equal the plain import_time.
    EXPECT_EQ(photo["import_time_ms"].get<std::int64_t>() / MICROS,
              photo["import_time"].get<std::int64_t>());
    const Json& narration = items[local + "/narr.wav"];
    EXPECT_EQ(narration["metetype"], "music");
    EXPECT_EQ(narration["duration"], 150000000);
    EXPECT_EQ(narration["roughcut_time_range"], (Json{{"duration", 150000000}, {"start", 0}}));
    // The second material group of the meta document is expected to be empty.
    EXPECT_TRUE(meta["draft_materials"][1]["value"].empty());
}

}  // namespace
}  // namespace vf::test
