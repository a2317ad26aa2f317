// The visual side of a replacement: media placement in the template's path style, file
// naming, video fitting and the rebuilt main track.
#include <gtest/gtest.h>

#include <unordered_set>

#include "capcut/asset_replacer.h"
#include "capcut/reference_resolver.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// MediaPlacer gets two folders: the one it copies into (work_, named like a partial export) and
// final_, against which absolute stored paths are written. SetUp makes the one source still that
// every placement copies.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        fs::create_directories(work_);
        make_still(temp_ / "src" / "a.png", 4, 4);
    }
    TempFolder temp_;
    fs::path work_ = temp_ / ".export.partial-1234abcd";
    fs::path final_ = temp_ / "export";
};

// The cases trace these rules. A TOKEN prototype with a folder keeps that folder, and a TOKEN file
// with no folder goes to Resources/local. An absolute prototype outside the draft, or none at all,
// gives an absolute path under final_/Resources/local. An absolute path inside final_ or the work
// folder becomes relative and keeps its folders. The copy takes the source's name a.png, even
// against a .heic prototype.
TEST_F(PlacementTest, StoredPathFollowsThePrototypeStyle) {
    struct Case {
        std::string prototype;
        std::string stored;  // expected stored text
        std::string placed;  // where the copy lies, relative to the work folder
    };
    const std::vector<Case> cases = {
        {TOKEN + "/res/1.png", TOKEN + "/res/a.png", "res/a.png"},
        {TOKEN + "/frame.heic", TOKEN + "/Resources/local/a.png", "Resources/local/a.png"},
        {"/elsewhere/disk/x.png", (final_ / "Resources/local/a.png").string(),
         "Resources/local/a.png"},
        {"", (final_ / "Resources/local/a.png").string(), "Resources/local/a.png"},
        {(final_ / "media/x.png").string(), "media/a.png", "media/a.png"},
        {(work_ / "deep/er/x.png").string(), "deep/er/a.png", "deep/er/a.png"},
    };
    for (const Case& c : cases) {
        // The case's index, found from its address in the vector, names a fresh folder w0 to w5.
        // This way no copy of a.png left by an earlier case forces a renamed copy.
        const fs::path work = temp_ / ("w" + std::to_string(&c - cases.data()));
        fs::create_directories(work);
        // The work folder of these paths is work_; placing happens in a fresh folder.
        std::string prototype = c.prototype;
        // rfind at position 0 is a prefix test. Swapping the work_ prefix for this case's folder
        // makes the last case point inside the folder actually being placed into.
        if (prototype.rfind(work_.string(), 0) == 0)
            prototype.replace(0, work_.string().size(), work.string());
        MediaPlacer placer(work, final_);
        ValidationReport report;
        EXPECT_EQ(placer.place(temp_ / "src" / "a.png", prototype, report), c.stored)
            << c.prototype;
        EXPECT_EQ(read_file(work / c.placed), read_file(temp_ / "src" / "a.png")) << c.prototype;
        // Exactly one file lies below the folder, so placement leaves no extra copy behind.
        EXPECT_EQ(files_below(work).size(), 1u) << c.prototype;
        EXPECT_TRUE(report.issues.empty()) << c.prototype;
    }
}

// Each folder leads out of the draft: by climbing with .., through the linked directory, or as a
// drive path. Each must fall back to TOKEN/Resources/local with a single AR_PATH warning, and
// nothing may be written into the outside folder.
TEST_F(PlacementTest, FoldersLeadingOutOfTheDraftFallBackToTheDefault) {
    fs::create_directories(temp_ / "outside");
    fs::create_directory_symlink(temp_ / "outside", work_ / "linked");
    for (const std::string folder :
         {"../../outside", "linked", "linked/sub", "C:/Users/x", "res/../../outside"}) {
        // Clearing the default folder each pass keeps the fallback name a.png. A copy left there
        // would make the new placer choose another name, as the naming test shows.
        fs::remove_all(work_ / "Resources");
        MediaPlacer placer(work_, final_);
        ValidationReport report;
        EXPECT_EQ(placer.place(temp_ / "src" / "a.png", TOKEN + "/" + folder + "/1.png", report),
                  TOKEN + "/Resources/local/a.png")
            << folder;
        ASSERT_EQ(report.issues.size(), 1u) << folder;
        EXPECT_EQ(report.issues[0].code, "AR_PATH");
        EXPECT_EQ(report.issues[0].level, IssueLevel::Warning);
    }
    EXPECT_TRUE(fs::is_empty(temp_ / "outside"));
    // Even the default folder is refused when the template made it a way out.
    fs::remove_all(work_ / "Resources");
    // Resources itself now links out, so the fallback offers no way in either. place must throw
    // ReplaceError for a token prototype and for an absolute one.
    fs::create_directory_symlink(temp_ / "outside", work_ / "Resources");
    MediaPlacer placer(work_, final_);
    ValidationReport report;
    EXPECT_THROW(placer.place(temp_ / "src" / "a.png", TOKEN + "/../x/1.png", report),
                 ReplaceError);
    EXPECT_THROW(placer.place(temp_ / "src" / "a.png", "/elsewhere/1.png", report), ReplaceError);
    EXPECT_TRUE(fs::is_empty(temp_ / "outside"));
}

// Resources/local already holds the template's 1.png, so the first foreign 1.png becomes 1_2 and a
// second, different 1.png becomes 1_3. Placing the first source again returns 1_2 without another
// copy. .JFIF is stored as .jpg, while .jpeg keeps its extension. Five files result: the
// template's own, 1_2, 1_3, p.jpg and q.jpeg.
TEST_F(PlacementTest, NamesNeverOverwriteAndStayStablePerSource) {
    write_file(temp_ / "one" / "1.png", "first");
    write_file(temp_ / "two" / "1.png", "second");
    write_file(temp_ / "three" / "1.png", "third");
    write_file(temp_ / "p.JFIF", "jfif");
    write_file(temp_ / "q.jpeg", "jpeg");
    write_file(work_ / "Resources" / "local" / "1.png", "template's own");
    MediaPlacer placer(work_, final_);
    ValidationReport report;
    const std::string proto = TOKEN + "/Resources/local/x.png";
    EXPECT_EQ(placer.place(temp_ / "one" / "1.png", proto, report),
              TOKEN + "/Resources/local/1_2.png");
    EXPECT_EQ(placer.place(temp_ / "two" / "1.png", proto, report),
              TOKEN + "/Resources/local/1_3.png");
    EXPECT_EQ(placer.place(temp_ / "one" / "1.png", proto, report),
              TOKEN + "/Resources/local/1_2.png");
    EXPECT_EQ(placer.place(temp_ / "p.JFIF", proto, report), TOKEN + "/Resources/local/p.jpg");
    EXPECT_EQ(placer.place(temp_ / "q.jpeg", proto, report), TOKEN + "/Resources/local/q.jpeg");
    EXPECT_EQ(read_file(work_ / "Resources/local/1.png"), "template's own");
    EXPECT_EQ(read_file(work_ / "Resources/local/1_2.png"), "first");
    EXPECT_EQ(read_file(work_ / "Resources/local/1_3.png"), "second");
    EXPECT_EQ(files_below(work_).size(), 5u);
}

// The video holds a 10 s slot from 5 s, and a still follows at 15 s. A 30 s file is sped to the
// 1.5x cap, playing 15 s of source in 10 s, and counts as cut. A 12 s file fits at 1.2x. A 6 s
// file stays at 1x and holds its last frame for 4 s. A 9.95 s file is slowed to 0.995x with no
// finding. When the frame grab fails, 6 s is slowed to 0.6x instead. An unknown length is taken as
// the 10 s slot.
TEST(VideoFittingTest, PlansForEachKindOfVideo) {
    ensure_gui_app();
    TempFolder temp;
    struct Case {
        double file_s;
        bool frames_work;
        double speed;
        std::int64_t play_us;
        std::int64_t source_us;
        std::int64_t hold_us;  // length of the held last frame, 0 for none
        std::string finding;   // AR_ code added, "" for none
    };
    const std::vector<Case> cases = {
        {30.0, true, 1.5, 10000000, 15000000, 0,
         "Videos fitted at 1x\u20131.5x: 1 cut, 0 hold their last frame"},
        {12.0, true, 1.2, 10000000, 12000000, 0, ""},
        {6.0, true, 1.0, 6000000, 6000000, 4000000,
         "Videos fitted at 1x\u20131.5x: 0 cut, 1 hold their last frame"},
        {9.95, true, 0.995, 10000000, 9950000, 0, ""},
        {6.0, false, 0.6, 10000000, 6000000, 0,
         "Could not take the last frame of clip.mp4; it is slowed down to fill its clip"},
        {-1.0, true, 1.0, 10000000, 10000000, 0, ""},  // length unknown
    };
    for (const Case& c : cases) {
        std::map<std::string, double> lengths;
        // A case with file_s at or below zero gives the tools no length for clip.mp4.
        if (c.file_s > 0) lengths["clip.mp4"] = c.file_s;
        const ReplacerTools tools = fake_tools(lengths, {}, c.frames_work);
        VideoFitter fitter(tools, temp.path());
        ValidationReport report;
        const std::vector<ClipSpec> clips = {
            {"clip.mp4", "/media/clip.mp4", 5000000, 10000000, 3},
            {"still.png", "/media/still.png", 15000000, 1000000, 4}};
        const auto planned = fitter.plan(clips, report);
        // A held frame adds a third planned clip between the video and the still.
        ASSERT_EQ(planned.size(), c.hold_us ? 3u : 2u) << c.file_s;
        ASSERT_TRUE(planned[0].plan) << c.file_s;
        EXPECT_NEAR(planned[0].plan->speed, c.speed, 1e-9) << c.file_s;
        EXPECT_EQ(planned[0].clip.duration_us, c.play_us) << c.file_s;
        EXPECT_EQ(planned[0].plan->source_us, c.source_us) << c.file_s;
        EXPECT_EQ(planned[0].plan->file_duration_us,
                  c.file_s > 0 ? std::int64_t(c.file_s * 1e6) : 10000000);
        if (c.hold_us) {
            const PlannedClip& hold = planned[1];
            EXPECT_FALSE(hold.plan);
            EXPECT_EQ(hold.clip.image_name, "clip_son_kare.jpg");
            // The hold starts where playback ends. In the 6 s case that is 5,000,000 + 6,000,000 =
            // 11,000,000 us, and its 4,000,000 us run up to the still at 15,000,000.
            EXPECT_EQ(hold.clip.start_us, 5000000 + c.play_us);
            EXPECT_EQ(hold.clip.duration_us, c.hold_us);
            EXPECT_EQ(hold.clip.scene, 3);
            EXPECT_TRUE(fs::is_regular_file(hold.clip.source_path));
        }
        EXPECT_FALSE(planned.back().plan);
        if (c.finding.empty()) {
            EXPECT_TRUE(report.issues.empty()) << c.file_s << ": " << report.summary();
        } else {
            ASSERT_EQ(report.issues.size(), 1u) << c.file_s;
            EXPECT_EQ(report.issues[0].message, c.finding);
        }
    }
}

// Three clips share /a/v.mp4 and one uses /b/v.mp4 with the same stem. The probe and the frame
// grab each run once per file path, twice in all. Each 2 s video in a 5 s slot gets a hold, giving
// eight planned clips. The second file's frame takes a _2 suffix so it does not reuse the first's
// name.
TEST(VideoFittingTest, EachVideoIsProbedAndItsFrameTakenOnce) {
    ensure_gui_app();
    TempFolder temp;
    int probes = 0;
    int frames = 0;
    ReplacerTools tools = fake_tools({});
    tools.video_duration = [&](const std::string&) -> std::optional<double> {
        ++probes;
        return 2.0;
    };
    // The original last_frame is kept and called, so the counting wrapper still writes a frame
    // file.
    auto draw = tools.last_frame;
    tools.last_frame = [&](const std::string& v, const std::string& o) {
        ++frames;
        return draw(v, o);
    };
    VideoFitter fitter(tools, temp.path());
    ValidationReport report;
    std::vector<ClipSpec> clips;
    for (int i = 0; i < 3; ++i) clips.push_back({"v.mp4", "/a/v.mp4", i * 5000000, 5000000, i});
    clips.push_back({"v.mp4", "/b/v.mp4", 15000000, 5000000, 9});  // same stem, other file
    const auto planned = fitter.plan(clips, report);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(frames, 2);
    ASSERT_EQ(planned.size(), 8u);
    EXPECT_EQ(planned[1].clip.image_name, "v_son_kare.jpg");
    EXPECT_EQ(planned[7].clip.image_name, "v_son_kare_2.jpg");
}

// SetUp writes stills of 32x18 and 20x30, a .png of plain text that cannot be measured, and an
// .mp4 of plain text. draft() must run before anything else, since it writes the draft and
// rebuilds analyzer_ on it. main_segments() takes track 0 as the main track.
class ImageTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        make_still(temp_ / "img" / "01.png", 32, 18, 1);
        make_still(temp_ / "img" / "02.jpg", 20, 30, 2);
        write_file(temp_ / "img" / "03.png", "not an image");
        write_file(temp_ / "img" / "04.mp4", "video stand-in");
    }
    fs::path draft(const std::function<void(Json&, Json&)>& edit = {}) {
        const fs::path dir = write_small_draft(temp_ / "work", edit);
        analyzer_.emplace(dir, temp_ / "final");
        return dir;
    }
    ClipSpec spec(const std::string& name, std::int64_t start, std::int64_t duration) {
        return {name, (temp_ / "img" / name).string(), start, duration, 1};
    }
    Json& main_segments() { return analyzer_->draft()["tracks"][0]["segments"]; }
    // Returns null when no material has the id, which is how removals are checked.
    const Json* material(const std::string& id) {
        const auto found = analyzer_->material_by_id(id);
        return found ? found->material : nullptr;
    }
    TempFolder temp_;
    std::optional<DraftAnalyzer> analyzer_;
};

// Six planned clips over four files, with 01.png used three times, must give six segments. Each
// has its own id, its own material and two extra refs shared with no other segment.
TEST_F(ImageTrackTest, RebuildsTheMainTrackFromClonesAndRetiresTheOldClips) {
    draft();
    AssetReplacer replacer(*analyzer_, fake_tools({{"04.mp4", 3.0}}));
    ValidationReport report;
    const std::vector<PlannedClip> planned = {
        {spec("01.png", 0, 1000000), std::nullopt},
        {spec("02.jpg", 1000000, 1000000), std::nullopt},
        {spec("01.png", 2000000, 1500000), std::nullopt},
        {spec("03.png", 3500000, 500000), std::nullopt},
        {spec("04.mp4", 4000000, 2000000), VideoPlan{1.5, 3000000, 3000000}},
        {spec("01.png", 6000000, 1000000), std::nullopt}};
    replacer.replace_image_track(planned, report);

    const Json& segments = main_segments();
    ASSERT_EQ(segments.size(), 6u);
    std::unordered_set<std::string> ids, materials, extras;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Json& s = segments[i];
        ids.insert(s["id"].get<std::string>());
        materials.insert(s["material_id"].get<std::string>());
        EXPECT_EQ(s["target_timerange"]["start"], planned[i].clip.start_us);
        EXPECT_EQ(s["target_timerange"]["duration"], planned[i].clip.duration_us);
        ASSERT_EQ(s["extra_material_refs"].size(), 2u);
        for (const Json& ref : s["extra_material_refs"]) {
            EXPECT_TRUE(extras.insert(ref.get<std::string>()).second) << "extra shared: " << ref;
            EXPECT_NE(material(ref.get<std::string>()), nullptr);
        }
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(materials.size(), 6u);  // one per clip, as CapCut writes two clips of a file
    // Clips 0 and 2 both come from 01.png: they get separate materials, but both point at the same
    // placed path.
    EXPECT_EQ((*material(segments[0]["material_id"].get<std::string>()))["path"],
              (*material(segments[2]["material_id"].get<std::string>()))["path"]);

    const Json* still = material(segments[0]["material_id"].get<std::string>());
    ASSERT_NE(still, nullptr);
    EXPECT_EQ((*still)["width"], 32);
    EXPECT_EQ((*still)["height"], 18);
    EXPECT_EQ((*still)["type"], "photo");
    EXPECT_EQ((*still)["local_material_id"], "");
    EXPECT_EQ((*still)["material_name"], "01.png");
    EXPECT_EQ((*still)["path"], TOKEN + "/Resources/local/01.png");
    EXPECT_EQ(segments[0]["source_timerange"], (Json{{"duration", 1000000}, {"start", 0}}));

    // The video plan's speed of 1.5 reaches both the segment and its first extra. Its volume is 0,
    // and both the material's duration and the source range take the plan's 3000000 us.
    const Json& video_segment = segments[4];
    const Json* video = material(video_segment["material_id"].get<std::string>());
    EXPECT_EQ((*video)["type"], "video");
    EXPECT_EQ((*video)["has_audio"], true);
    EXPECT_EQ((*video)["duration"], 3000000);
    EXPECT_EQ((*video)["width"], 64);  // the video's own size, not the photo prototype's
    EXPECT_EQ((*video)["height"], 48);
    EXPECT_EQ(video_segment["speed"], 1.5);
    EXPECT_EQ(video_segment["volume"], 0.0);
    EXPECT_EQ(video_segment["source_timerange"]["duration"], 3000000);
    const Json* speed = material(video_segment["extra_material_refs"][0].get<std::string>());
    EXPECT_EQ((*speed)["speed"], 1.5);
    // A still's speed extra stays at 1.0.
    EXPECT_EQ((*material(segments[0]["extra_material_refs"][0].get<std::string>()))["speed"], 1.0);

    // The old clips' own materials are gone; the canvas the text clip shares stays.
    for (const char* id : {"PHOTO-A", "PHOTO-B", "SPEED-A", "SPEED-B", "CANVAS-B"})
        EXPECT_EQ(material(id), nullptr) << id;
    EXPECT_NE(material("CANVAS-SHARED"), nullptr);
    EXPECT_NE(material("SPEED-M"), nullptr);
    // No reference left in the draft may point at a missing material, and track 1 must equal the
    // untouched small draft's.
    EXPECT_TRUE(ReferenceResolver(*analyzer_).broken_references().empty());
    EXPECT_EQ(analyzer_->draft()["tracks"][1], small_draft("", "")["tracks"][1]);

    // 03.png cannot be measured, so it keeps the prototype's size and adds AR_SIZE. AR_IMAGES
    // counts 6 clips over 4 distinct names.
    ASSERT_TRUE(has_code(report, "AR_SIZE"));
    EXPECT_EQ(find_code(report, "AR_SIZE")->message,
              "Could not read dimensions of 03.png; keeping the prototype's values");
    EXPECT_EQ(find_code(report, "AR_IMAGES")->message, "6 image clips written (4 unique images)");
}

// The edit makes the photo prototype a video with audio and a 7 s duration, leaves it only the
// canvas extra, and drops the second clip and its material. Stills must still come out as photos
// with PHOTO_DURATION and no audio. With no speed extra to clone, the video gets a new speeds
// material carrying 1.25.
TEST_F(ImageTrackTest, AVideoPrototypeTurnsStillsIntoPhotosAndAMissingSpeedExtraIsMade) {
    draft([](Json& d, Json&) {
        Json& photo = d["materials"]["videos"][0];
        photo["type"] = "video";
        photo["has_audio"] = true;
        photo["duration"] = 7000000;
        d["tracks"][0]["segments"][0]["extra_material_refs"] = Json::array({"CANVAS-SHARED"});
        d["tracks"][0]["segments"].erase(1);
        d["materials"]["videos"].erase(1);
    });
    AssetReplacer replacer(*analyzer_, fake_tools({}));
    ValidationReport report;
    replacer.replace_image_track(
        {{spec("01.png", 0, 1000000), std::nullopt},
         {spec("04.mp4", 1000000, 1000000), VideoPlan{1.25, 1250000, 9000000}}},
        report);
    const Json& segments = main_segments();
    const Json* still = material(segments[0]["material_id"].get<std::string>());
    EXPECT_EQ((*still)["type"], "photo");
    EXPECT_EQ((*still)["duration"], PHOTO_DURATION);
    EXPECT_EQ((*still)["has_audio"], false);
    ASSERT_EQ(segments[1]["extra_material_refs"].size(), 2u);
    const auto made =
        analyzer_->material_by_id(segments[1]["extra_material_refs"][1].get<std::string>());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->category, "speeds");
    // Comparing dumps checks the exact key set. The id is taken from the made material itself
    // because it is generated.
    EXPECT_EQ(made->material->dump(), Json({{"curve_speed", nullptr},
                                            {"id", (*made->material)["id"]},
                                            {"mode", 0},
                                            {"speed", 1.25},
                                            {"type", "speed"}})
                                          .dump());
    EXPECT_EQ(segments[0]["extra_material_refs"].size(), 1u);  // a still gets no speed material
}

// With track 0 turned into text, there is no image or video clip to clone. replace_image_track
// must throw this message and leave the draft exactly as it was.
TEST_F(ImageTrackTest, WithoutAnImagePrototypeNothingChanges) {
    draft([](Json& d, Json&) { d["tracks"][0]["type"] = "text"; });
    const Json before = analyzer_->draft();
    AssetReplacer replacer(*analyzer_, fake_tools({}));
    ValidationReport report;
    // try/catch lets the message be checked; FAIL catches a call that returns normally.
    try {
        replacer.replace_image_track({{spec("01.png", 0, 1000000), std::nullopt}}, report);
        FAIL() << "no error";
    } catch (const ReplaceError& e) {
        EXPECT_STREQ(e.what(), "Template has no image/video clip prototype");
    }
    EXPECT_EQ(analyzer_->draft(), before);
    // replace throws ReplaceError on the same draft too.
    EXPECT_THROW(replacer.replace({}, std::nullopt, 0, "x", report), ReplaceError);
}

}  // namespace
}  // namespace vf::test
