// What real drafts show CapCut expects, on small drafts that isolate each rule: which
// track is rebuilt, which template sounds repeat, captions in both content formats,
// narration for a template without sound, the export name, and a template check that
// names the media the export would miss.
#include <gtest/gtest.h>

#include "capcut/asset_replacer.h"
#include "capcut/exporter.h"
#include "capcut/template_validator.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// Three clips of 50 s each cover 0 to 150 s, each with a subtitle over the same span, and the
// narration lasts the same 150 s.
class DraftRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        for (int i = 1; i <= 3; ++i) {
            const std::string name = fmt::format("0{}.png", i);
            // Clip i runs from (i - 1) * 50 to i * 50 seconds; for example, the third clip covers
            // 100 to 150 s.
            make_still(temp_ / "img" / name, 8 * i, 6, i);
            project_.images[name] = (temp_ / "img" / name).string();
            Clip clip;
            clip.scene = i;
            clip.image = name;
            clip.start = (i - 1) * 50.0;
            clip.end = i * 50.0;
            project_.timeline.clips.push_back(clip);
            Subtitle subtitle;
            subtitle.index = i;
            subtitle.start = clip.start;
            subtitle.end = clip.end;
            // The subtitle carries markup and an emoji. The caption test below expects the tags
            // stripped and the emoji kept.
            subtitle.text = fmt::format("<b>Line {}</b> 😀", i);
            project_.subtitles.push_back(subtitle);
        }
        write_file(temp_ / "narr.wav", wav_stub());
        project_.paths.audio = (temp_ / "narr.wav").string();
        // The duration matches both the clips' end and the 150.0 s the fake tools report for
        // narr.wav.
        project_.audio_duration = 150.0;
        fs::create_directories(temp_ / "out");
    }
    // Exports into a small draft changed by `edit`; the result and the written draft.
    std::pair<ExportResult, Json> run(const std::function<void(Json&, Json&)>& edit,
                                      const std::function<void(ExportOptions&)>& tune = {}) {
        // Each run writes its own template folder t1, t2, ..., edited by edit, and exports it
        // under the matching name e1, e2, ....
        const fs::path dir = write_small_draft(temp_ / fmt::format("t{}", ++runs_), edit);
        ExportOptions options;
        options.template_dir = dir.string();
        options.output_parent = (temp_ / "out").string();
        options.export_name = fmt::format("e{}", runs_);
        // tune runs after the defaults, so it can override any of them, including the export name.
        if (tune) tune(options);
        ExportResult result =
            Exporter({}, fake_tools({}, {{"narr.wav", 150.0}})).export_project(project_, options);
        Json draft;
        // The draft is read only after a success; after a failure it stays empty, which is why
        // callers assert success before reading it.
        if (result.success) draft = load_doc(fs::path(result.output_dir) / "draft_info.json");
        return {result, draft};
    }
    // All findings are joined one per line, for use in failure messages.
    static std::string all_findings(const ExportResult& result) {
        std::string all;
        for (const auto& issue : result.report.issues) all += issue.text() + "\n";
        return all;
    }
    TempFolder temp_;
    Project project_;
    int runs_ = 0;
};

// Every field is set away from its plain value, so a reset to defaults shows in each field.
Json placed_clip(double scale, double x) {
    return Json{{"alpha", 0.5},
                {"flip", Json{{"horizontal", true}, {"vertical", false}}},
                {"rotation", 90.0},
                {"scale", Json{{"x", scale}, {"y", scale}}},
                {"transform", Json{{"x", x}, {"y", -x}}}};
}

// A second video track (flag 2) holding one small photo in the corner.
void add_overlay(Json& draft, bool before_main) {
    // The overlay starts as a copy of the main track, with a new id and flag 2.
    Json overlay = draft["tracks"][0];
    overlay["id"] = "TRACK-OVERLAY";
    overlay["flag"] = 2;
    // The segment is copied before the main track's erase, which would otherwise remove it first.
    // Afterwards each track holds one segment.
    Json segment = overlay["segments"][1];
    overlay["segments"] = Json::array({segment});
    overlay["segments"][0]["id"] = "SEG-LOGO";
    overlay["segments"][0]["clip"] = placed_clip(0.44, 0.7);
    draft["tracks"][0]["segments"].erase(1);
    auto& tracks = draft["tracks"];
    // Inserting at the front makes the overlay index 0 and the main track index 1; otherwise the
    // main track stays at index 0.
    tracks.insert(before_main ? tracks.begin() : tracks.begin() + 1, overlay);
}

TEST_F(DraftRulesTest, TheMainTrackIsRebuiltAndOverlaysStay) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        size_t rebuilt;              // index of the main track in the export
        std::optional<size_t> kept;  // an overlay that must stay as it was
        bool placement_reset;        // the prototype came from an overlay
    };
    const Case cases[] = {
        {"main track of videos under a photo logo",
         [](Json& d) {
             add_overlay(d, false);
             d["materials"]["videos"][0]["type"] = "video";
         },
         0, 1, false},
        {"overlay listed first", [](Json& d) { add_overlay(d, true); }, 1, 0, false},
        {"empty main track",
         [](Json& d) {
             add_overlay(d, false);
             // With the main track emptied, the only segment to copy is the overlay's, so the
             // rebuilt clips must lose its corner placement.
             d["tracks"][0]["segments"] = Json::array();
         },
         0, 1, true},
        {"only an overlay",
         [](Json& d) {
             add_overlay(d, false);
             // With the main track removed, the overlay sits alone at index 0; it is rebuilt, and
             // nothing is left to keep.
             d["tracks"].erase(0);
         },
         0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Json template_draft;
        // The edited template is captured so that the expectations compare against exactly what
        // the export read.
        const auto [result, draft] = run([&](Json& d, Json&) {
            c.edit(d);
            template_draft = d;
        });
        ASSERT_TRUE(result.success) << c.what << "\n" << all_findings(result);
        const Json& main = draft["tracks"][c.rebuilt];
        // The rebuilt track holds one segment per project clip.
        ASSERT_EQ(main["segments"].size(), 3u) << c.what;
        for (const Json& s : main["segments"]) {
            const Json& clip = s.value("clip", Json());
            if (c.placement_reset) {
                EXPECT_EQ(clip["scale"]["x"], 1.0) << c.what;
                EXPECT_EQ(clip["transform"]["x"], 0.0) << c.what;
                EXPECT_EQ(clip["rotation"], 0.0) << c.what;
                EXPECT_EQ(clip["flip"]["horizontal"], false) << c.what;
                EXPECT_EQ(clip["alpha"], 1.0) << c.what;
            } else {
                // Without a reset, every rebuilt segment takes the clip placement of the
                // template's first segment on that track, or none if that track was empty.
                EXPECT_EQ(clip, template_draft["tracks"][c.rebuilt]["segments"].empty()
                                    ? Json()
                                    : template_draft["tracks"][c.rebuilt]["segments"][0].value(
                                          "clip", Json()))
                    << c.what;
            }
        }
        if (c.kept) {
            // A kept overlay must come through as JSON equal to the template's.
            EXPECT_EQ(draft["tracks"][*c.kept], template_draft["tracks"][*c.kept]) << c.what;
        }
    }
}

TEST_F(DraftRulesTest, OnlyBackgroundMusicRepeats) {
    // Beside the 60 s music (the template's whole length): a 1 s sound effect at 2 s and
    // generated speech reading the template's old text.
    auto edit = [](Json& d, Json&) {
        // The effect and speech tracks are copies of the music track with new ids. Their single
        // segments are moved to 2 s and shortened to 1 s; times are in microseconds.
        Json effect = d["tracks"][2];
        effect["id"] = "TRACK-EFFECT";
        effect["segments"][0]["id"] = "SEG-EFFECT";
        effect["segments"][0]["material_id"] = "EFFECT-MAT";
        effect["segments"][0]["extra_material_refs"] = Json::array();
        effect["segments"][0]["target_timerange"] = Json{{"duration", 1000000}, {"start", 2000000}};
        effect["segments"][0]["source_timerange"] = Json{{"duration", 1000000}, {"start", 0}};
        Json speech = effect;
        speech["id"] = "TRACK-SPEECH";
        speech["segments"][0]["id"] = "SEG-SPEECH";
        speech["segments"][0]["material_id"] = "SPEECH-MAT";
        Json effect_material = d["materials"]["audios"][0];
        effect_material["id"] = "EFFECT-MAT";
        Json speech_material = effect_material;
        speech_material["id"] = "SPEECH-MAT";
        // The speech material differs from the effect material only in its type and its empty
        // path.
        speech_material["type"] = "text_to_audio";
        speech_material["path"] = "";
        d["materials"]["audios"].push_back(effect_material);
        d["materials"]["audios"].push_back(speech_material);
        d["tracks"].push_back(effect);
        d["tracks"].push_back(speech);
    };
    struct Case {
        TemplateAudio which;
        size_t music_segments, effect_segments;
        bool speech_kept;
    };
    // The 60 s music covers 150 s in 3 segments (0, 60 and 120 s). With every sound repeated, the
    // 1 s effect starting at 2 s recurs each second up to 149 s, which is 148 segments. With none,
    // nothing repeats.
    const Case cases[] = {
        {TemplateAudio::Music, 3, 1, false},
        {TemplateAudio::All, 3, 148, true},  // the 1 s effect at 2 s, every second
        {TemplateAudio::None, 1, 1, false},
    };
    for (const Case& c : cases) {
        const auto [result, draft] =
            run(edit, [&](ExportOptions& o) { o.template_audio = c.which; });
        ASSERT_TRUE(result.success) << all_findings(result);
        std::map<std::string, const Json*> by_id;
        // Tracks are looked up by id, so the expectations do not depend on track order.
        for (const Json& t : draft["tracks"]) by_id[t["id"]] = &t;
        const int which = static_cast<int>(c.which);
        EXPECT_EQ((*by_id.at("TRACK-MUSIC"))["segments"].size(), c.music_segments) << which;
        EXPECT_EQ((*by_id.at("TRACK-EFFECT"))["segments"].size(), c.effect_segments) << which;
        EXPECT_EQ(by_id.count("TRACK-SPEECH") == 1, c.speech_kept) << which;
        bool speech_material = false;
        for (const Json& m : draft["materials"]["audios"])
            speech_material |= m["type"] == "text_to_audio";
        EXPECT_EQ(speech_material, c.speech_kept) << which;
        // The AR_SPEECH finding appears exactly in the cases where the speech track and its
        // material are dropped.
        EXPECT_EQ(has_code(result.report, "AR_SPEECH"), !c.speech_kept) << which;
    }
}

TEST(CaptionContent, ReplacesTheTextInEitherFormat) {
    struct Case {
        const char* what;
        std::string content, text;
        std::optional<std::string> written;
    };
    // In markup, only the bracketed text is replaced, and brackets in the new text become
    // parentheses. In JSON, the emoji counts as two UTF-16 units, so "Hi 😀" has length 5, the
    // first style is stretched to [0,5], and the later style is dropped. A format the function
    // does not recognise yields nullopt.
    const Case cases[] = {
        {"markup", "<size=15><color=(1,1,1,1)><font id=\"\" path=\"a.ttf\">[Old]</font></color>",
         "New [words]",
         "<size=15><color=(1,1,1,1)><font id=\"\" path=\"a.ttf\">[New (words)]</font></color>"},
        {"json, emoji counted in UTF-16 units",
         R"({"text":"old","styles":[{"size":5,"range":[0,3]},{"size":9,"range":[1,2]}]})", "Hi 😀",
         R"({"text":"Hi 😀","styles":[{"size":5,"range":[0,5]}]})"},
        {"json without styles", R"({"text":"old"})", "Új", R"({"text":"Új"})"},
        {"json without text", R"({"words":"old"})", "x", std::nullopt},
        {"plain text", "Just words", "x", std::nullopt},
        {"broken json", R"({"text":)", "x", std::nullopt},
        {"markup without brackets", "<size=15>Old</size>", "x", std::nullopt},
        {"empty", "", "x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(caption_content(c.content, c.text), c.written) << c.what;
}

TEST_F(DraftRulesTest, CaptionsFollowTheTemplatesFirstCaption) {
    auto with_caption = [](const std::string& content) {
        return [content](Json& d, Json&) {
            // The template's first caption gets the given content, so that content's format
            // decides how captions are written.
            d["tracks"][1]["flag"] = 1;
            d["materials"]["texts"][0]["content"] = content;
        };
    };
    const std::string json_caption =
        R"({"text":"old words","styles":[{"font":{"path":"a.ttf"},"range":[0,9]}]})";
    {
        const auto [result, draft] =
            run(with_caption(json_caption), [](ExportOptions& o) { o.captions = true; });
        ASSERT_TRUE(result.success) << all_findings(result);
        const Json& captions = draft["tracks"][1]["segments"];
        ASSERT_EQ(captions.size(), 3u);
        std::map<std::string, Json> texts;
        for (const Json& m : draft["materials"]["texts"]) texts[m["id"]] = m;
        EXPECT_EQ(texts.size(), 3u);  // the template's own caption is gone
        for (size_t i = 0; i < 3; ++i) {
            // Captions start where their subtitles do: 0, 50 and 100 s, in microseconds.
            EXPECT_EQ(captions[i]["target_timerange"]["start"], static_cast<int>(i) * 50000000);
            EXPECT_EQ(
                Json::parse(texts.at(captions[i]["material_id"])["content"].get<std::string>()),
                Json::parse(fmt::format(
                    R"({{"text":"Line {} 😀","styles":[{{"font":{{"path":"a.ttf"}},"range":[0,9]}}]}})",
                    i + 1)));
        }
    }
    {
        // A content format this version does not know: no captions, the export succeeds.
        const auto [result, draft] = run(with_caption("\x01binary-ish caption"),
                                         [](ExportOptions& o) { o.captions = true; });
        // The template's own caption segment stays in place, and the unknown format is reported as
        // AR_CAPTIONS.
        ASSERT_TRUE(result.success) << all_findings(result);
        EXPECT_TRUE(has_code(result.report, "AR_CAPTIONS"));
        EXPECT_EQ(draft["tracks"][1]["segments"][0]["id"], "SEG-T");
    }
}

TEST_F(DraftRulesTest, NarrationIsBuiltWhereTheTemplateHasNoSound) {
    auto silent = [](const std::string& version) {
        // The music track and every audio material are removed, leaving the template without
        // sound; the version string then picks how narration is built.
        return [version](Json& d, Json&) {
            d["tracks"].erase(2);
            d["materials"]["audios"] = Json::array();
            d["new_version"] = version;
        };
    };
    {
        const auto [result, draft] = run(silent("116.0.0"));
        ASSERT_TRUE(result.success) << all_findings(result);
        EXPECT_FALSE(has_code(result.report, "AR_AUDIO"));
        const Json& track = draft["tracks"].back();
        EXPECT_EQ(track["type"], "audio");
        ASSERT_EQ(track["segments"].size(), 1u);
        const Json& segment = track["segments"][0];
        // The narration covers the whole 150 s from the start, written as 150000000 microseconds.
        EXPECT_EQ(segment["target_timerange"], (Json{{"duration", 150000000}, {"start", 0}}));
        EXPECT_EQ(segment["source_timerange"]["duration"], 150000000);
        // Each material id is mapped to its category, so the segment's references can be checked
        // by kind.
        std::map<std::string, std::string> category_of;
        for (const auto& [category, list] : draft["materials"].items())
            for (const Json& m : list) category_of[m["id"]] = category;
        EXPECT_EQ(category_of.at(segment["material_id"]), "audios");
        std::vector<std::string> extras;
        for (const Json& ref : segment["extra_material_refs"])
            extras.push_back(category_of.at(ref));
        // 116 is nearest to 3.8's 109: that version's audio extras, in its order.
        EXPECT_EQ(extras, (std::vector<std::string>{"speeds", "beats", "sound_channel_mappings",
                                                    "vocal_separations"}));
    }
    {
        // A version with no close match builds no narration. The finding AR_AUDIO says so, and
        // only the two original tracks remain.
        const auto [result, draft] = run(silent("999.0.0"));
        ASSERT_TRUE(result.success) << all_findings(result);
        EXPECT_TRUE(has_code(result.report, "AR_AUDIO"));
        EXPECT_EQ(draft["tracks"].size(), 2u);
    }
}

TEST(ExportName, OnlyAPlainFolderNameIsAccepted) {
    // Reserved device names are refused whatever their case, extension or trailing space, but
    // names that merely contain or extend them, such as con-man and COM10, pass, as does non-ASCII
    // text.
    for (const char* good : {"story", "My story 2", "con-man", "COM10", "Hikâye ✨"})
        EXPECT_EQ(export_name_problem(good), std::nullopt) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x..y", "tab\there", "line\nbreak", "CON",
                            "con.txt", "Lpt1", "NUL ", "aux.tar.gz"})
        EXPECT_NE(export_name_problem(bad), std::nullopt) << bad;
}

// A name leaving the output folder is refused with EX_NAME before anything is written, either
// inside the output folder or beside it.
TEST_F(DraftRulesTest, TheExporterRefusesANameThatLeavesTheFolder) {
    const auto [result, draft] = run({}, [](ExportOptions& o) { o.export_name = "../escape"; });
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(has_code(result.report, "EX_NAME"));
    EXPECT_TRUE(fs::is_empty(temp_ / "out"));
    EXPECT_FALSE(fs::exists(temp_ / "escape"));
}

TEST_F(DraftRulesTest, TemplateCheckNamesTheMediaTheExportWouldMiss) {
    // The main track's picture is replaced by the export: its absence does not matter.
    // The kept music's absence does, in the check as in the export.
    const fs::path dir = write_small_draft(temp_ / "check");
    fs::remove(dir / "Resources/local/sample.png");
    // Without its picture, the template still passes the check.
    EXPECT_EQ(TemplateValidator().validate(dir).status, TEMPLATE_OK);
    fs::remove(dir / "Resources/local/music.mp3");
    const TemplateInfo info = TemplateValidator().validate(dir);
    EXPECT_EQ(info.status, TEMPLATE_INVALID);
    ASSERT_EQ(info.report.errors().size(), 1u);
    EXPECT_EQ(info.report.errors()[0].code, "PV_ASSET");
    // CapCut's placeholder for the draft folder is shown as the folder itself.
    EXPECT_EQ(info.report.errors()[0].message,
              "Missing asset file for audios material 'music.mp3': " +
                  (dir / "Resources/local/music.mp3").string());
}

// For each real draft, the check's list of missing media is checked against what the export then
// needs. The project has one 2 s clip.
TEST(TemplateCheck, AgreesWithTheExportOnRealDrafts) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    ensure_gui_app();
    TempFolder media;
    make_still(media / "1.png", 8, 8);
    Project project;
    project.images["1.png"] = (media / "1.png").string();
    Clip clip;
    clip.image = "1.png";
    clip.end = 2.0;
    project.timeline.clips.push_back(clip);
    for (const std::string& name : capcut_fixture_names()) {
        TempFolder temp;
        const fs::path dir = copy_fixture(name, temp);  // without its media
        const TemplateInfo info = TemplateValidator().validate(dir);
        // Drafts with the TPL_PROTO_IMAGE finding are passed over.
        if (has_code(info.report, "TPL_PROTO_IMAGE")) continue;
        // Filling exactly the files the check names makes the template usable.
        for (const ValidationIssue& issue : info.report.errors()) {
            ASSERT_EQ(issue.code, "PV_ASSET") << name << ": " << issue.text();
            // The file path is whatever follows the last "': " in the message, the format the
            // previous test shows.
            const std::string stored = issue.message.substr(issue.message.rfind("': ") + 3);
            const fs::path file = resolve_media_path(stored, dir);
            // A path relative to the draft that starts with ".." lies outside it. GTEST_SKIP then
            // ends the whole test, not just this draft.
            if (file.lexically_relative(dir).string().rfind("..", 0) == 0)
                GTEST_SKIP() << name << " keeps media outside the draft: " << stored;
            // Only the file's existence is checked, so any content does.
            write_file(file, "stand-in");
        }
        EXPECT_EQ(TemplateValidator().validate(dir).status, TEMPLATE_OK) << name;
        // ... and the export then finds every file it needs.
        fs::create_directories(temp / "out");
        ExportOptions options;
        options.template_dir = dir.string();
        options.output_parent = (temp / "out").string();
        options.export_name = "export";
        // The exporter here is default-constructed, with no fake tools.
        const ExportResult result = Exporter().export_project(project, options);
        EXPECT_TRUE(result.success) << name << ": " << result.report.summary();
        // If the check named every missing file, the export reports no missing asset.
        EXPECT_FALSE(has_code(result.report, "PV_ASSET")) << name;
    }
}

}  // namespace
}  // namespace vf::test
