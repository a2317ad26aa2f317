// Cuts the user moved in the window reach the draft where the window shows them; a gap the
// user left is closed by lengthening the image before it when the template's main track is
// magnetic, kept when it is not, and the report says which. A narration made of one file
// per scene changes none of this: its files play end to end under the images.
#include <gtest/gtest.h>

#include "audio/audio_probe.h"
#include "capcut/exporter.h"
#include "capcut/main_track_gaps.h"
#include "export_test_support.h"
#include "images/image_discovery.h"
#include "utils/time_format.h"

namespace vf::test {
namespace {

ClipSpec spec(const std::string& name, std::int64_t start, std::int64_t end) {
    return ClipSpec{name, "/media/" + name, start, end - start, 1};
}

TEST(MainTrackGapsTest, EveryGapIsClosedByTheImageBeforeIt) {
    struct Case {
        const char* what;
        std::vector<ClipSpec> clips;
        std::vector<GapClosure> gaps;
        std::vector<std::pair<std::int64_t, std::int64_t>> closed;  // start, end of each clip
        std::string names;
    };
    const Case cases[] = {
        {"touching", {spec("a", 0, 10), spec("b", 10, 20)}, {}, {{0, 10}, {10, 20}}, ""},
        {"one gap",
         {spec("a", 0, 10), spec("b", 14, 20)},
         {{10, 4, "a"}},
         {{0, 14}, {14, 20}},
         "a"},
        {"late first clip",
         {spec("a", 5, 10), spec("b", 10, 20)},
         {{0, 5, "a"}},
         {{0, 10}, {10, 20}},
         "a"},
        {"two gaps after one image, one after another",
         {spec("a", 0, 10), spec("b", 12, 20), spec("a", 25, 30), spec("c", 31, 40)},
         {{10, 2, "a"}, {20, 5, "b"}, {30, 1, "a"}},
         {{0, 12}, {12, 25}, {25, 31}, {31, 40}},
         "a, b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan_gap_closures(c.clips), c.gaps) << c.what;
        const std::vector<ClipSpec> closed = close_gaps(c.clips);
        ASSERT_EQ(closed.size(), c.closed.size()) << c.what;
        for (std::size_t i = 0; i < closed.size(); ++i) {
            EXPECT_EQ(closed[i].start_us, c.closed[i].first) << c.what << " " << i;
            EXPECT_EQ(closed[i].end_us(), c.closed[i].second) << c.what << " " << i;
        }
        EXPECT_EQ(lengthened_names(c.gaps), c.names) << c.what;
    }
    const std::vector<GapClosure> many{{0, 1, "a"}, {2, 1, "b"}, {4, 1, "c"}, {6, 1, "d"}};
    EXPECT_EQ(lengthened_names(many, 2), "a, b and 2 more");
}

class EditedCutsExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        options_.template_dir = write_small_draft(temp_ / "template").string();
        options_.output_parent = (temp_ / "out").string();
        options_.export_name = "edited";
        fs::create_directories(temp_ / "out");
        add_still_clips(project_, temp_.path(), 4);
    }
    Json exported_segments() {
        const ExportResult result =
            Exporter((temp_ / "backups").string(), fake_tools({}, {{"narr.wav", 4.0}}))
                .export_project(project_, options_);
        report_ = result.report;
        EXPECT_TRUE(result.success) << result.report.summary();
        if (!result.success) return Json::array();
        return load_doc(fs::path(result.output_dir) / "draft_info.json")["tracks"][0]["segments"];
    }
    TempFolder temp_;
    Project project_;
    ExportOptions options_;
    ValidationReport report_;
};

TEST(MainTrackGapsTest, AMainTrackIsMagneticUnlessTheDraftSaysFalse) {
    const std::pair<const char*, bool> cases[] = {
        {R"({})", true},
        {R"({"config": null})", true},
        {R"({"config": {"maintrack_adsorb": true}})", true},
        {R"({"config": {"maintrack_adsorb": "false"}})", true},
        {R"({"config": {"maintrack_adsorb": false}})", false},
    };
    for (const auto& [draft, magnetic] : cases)
        EXPECT_EQ(main_track_is_magnetic(Json::parse(draft)), magnetic) << draft;
}

TEST_F(EditedCutsExportTest, EveryCutTheWindowShowsIsTheDraftsToTheMicrosecond) {
    // A cut moved to a frame time, one moved to a time between frames, and an image cut
    // short (a gap of 0.4 s after 03.png).
    std::vector<Clip>& clips = project_.timeline.clips;
    clips[0].end = clips[1].start = 44.0 / 30.0;
    clips[1].end = clips[2].start = 2.0123456;
    clips[2].end = 2.6;
    for (const bool magnetic : {true, false}) {
        options_.template_dir =
            write_small_draft(temp_ / (magnetic ? "magnetic" : "free"), [&](Json& draft, Json&) {
                draft["config"]["maintrack_adsorb"] = magnetic;
            }).string();
        options_.export_name = magnetic ? "magnetic" : "free";
        const Json segments = exported_segments();
        ASSERT_EQ(segments.size(), 4u);
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const Json& range = segments[i]["target_timerange"];
            const std::int64_t start = seconds_to_us(clips[i].start);
            // Only the end of the image before the gap may move.
            const std::int64_t end =
                seconds_to_us(magnetic && i == 2 ? clips[3].start : clips[i].end);
            EXPECT_EQ(range["start"].get<std::int64_t>(), start) << magnetic << i;
            EXPECT_EQ(range["duration"].get<std::int64_t>(), end - start) << magnetic << i;
        }
        EXPECT_EQ(segments[0]["target_timerange"]["duration"].get<std::int64_t>(), 1466667);
        const ValidationIssue* gaps = find_code(report_, "AR_MAIN_GAPS");
        ASSERT_NE(gaps, nullptr);
        EXPECT_EQ(gaps->message,
                  magnetic ? "Closed 1 gap on the main track (0.400s in all) by lengthening 03.png"
                           : "Kept 1 gap on the main track (0.400s in all): the template's main "
                             "track is not magnetic");
    }
}

// A project built on a narration file per scene, as the window builds one (each clip as long
// as its scene's file, the files joined for playback), after the user moved two cuts: the
// real draft shows the images at the moved cuts and plays the scene files end to end.
TEST(SplitNarrationExportTest, MovedCutsReachARealDraftOverTheSceneFilesEndToEnd) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    const std::string fixture = "mac430-single-photo";
    if (!fs::is_directory(capcut_fixtures_dir() / fixture)) GTEST_SKIP() << fixture << " absent";
    ensure_gui_app();
    TempFolder temp;
    Project project;
    add_still_clips(project, temp.path(), 3);
    const fs::path scenes = temp / "scenes";
    std::vector<std::string> files;
    std::vector<std::int64_t> lengths;
    double at = 0.0;
    for (int i = 1; i <= 3; ++i) {
        const fs::path file = scenes / fmt::format("{}.wav", i);
        ASSERT_TRUE(make_tone_wav(file, 0.7 + 0.4 * i, 300 + 100 * i));
        const double seconds = get_audio_duration(file.string()).value_or(0.0);
        ASSERT_GT(seconds, 0.0);
        project.timeline.clips[i - 1].start = at;
        project.timeline.clips[i - 1].end = at += seconds;
        files.push_back(file.string());
        lengths.push_back(seconds_to_us(seconds));
    }
    ASSERT_TRUE(merge_audio_files(files, (scenes / COMBINED_NARRATION_NAME).string()));
    project.paths.audio = scenes.string();
    project.audio_duration = at;
    std::vector<Clip>& clips = project.timeline.clips;
    clips[0].end = clips[1].start = 0.8123456;            // a roll to the left, between two frames
    clips[1].end = clips[2].start = clips[1].end + 0.35;  // a roll to the right

    ExportOptions options;
    options.template_dir = prepare_fixture(fixture, temp).string();
    options.output_parent = (temp / "out").string();
    options.export_name = "moved";
    fs::create_directories(temp / "out");
    const std::size_t template_tracks =
        DraftAnalyzer(options.template_dir).draft()["tracks"].size();
    const ExportResult result = Exporter().export_project(project, options);
    ASSERT_TRUE(result.success) << result.report.summary();
    EXPECT_FALSE(has_code(result.report, "AR_MAIN_GAPS"));

    DraftAnalyzer draft(result.output_dir);
    const auto proto = draft.find_image_prototype();
    ASSERT_TRUE(proto);
    const Json& images = (*proto->main_track)["segments"];
    ASSERT_EQ(images.size(), clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Json& range = images[i]["target_timerange"];
        EXPECT_EQ(range["start"].get<std::int64_t>(), seconds_to_us(clips[i].start)) << i;
        EXPECT_EQ(range["start"].get<std::int64_t>() + range["duration"].get<std::int64_t>(),
                  seconds_to_us(clips[i].end))
            << i;
    }
    const Json& narration = draft.tracks()[template_tracks]["segments"];
    ASSERT_EQ(narration.size(), files.size());
    std::int64_t narration_end = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Json& range = narration[i]["target_timerange"];
        EXPECT_EQ(range["start"].get<std::int64_t>(), narration_end) << i;
        EXPECT_EQ(range["duration"].get<std::int64_t>(), lengths[i]) << i;
        const auto material = draft.material_by_id(json_id_text(narration[i]["material_id"]));
        ASSERT_TRUE(material);
        EXPECT_EQ((*material->material)["name"], fmt::format("{}.wav", i + 1));
        narration_end += lengths[i];
    }
    EXPECT_EQ(draft.draft()["duration"].get<std::int64_t>(),
              std::max(narration_end, seconds_to_us(clips.back().end)));
}

}  // namespace
}  // namespace vf::test
