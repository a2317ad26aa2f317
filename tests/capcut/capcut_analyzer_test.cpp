// The draft analyzer: mirrors, material index, prototypes, version text and writing
// everything back, on our own draft and on every draft CapCut saved.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "capcut/capcut_types.h"
#include "capcut/draft_analyzer.h"
#include "capcut/draft_json.h"
#include "capcut/draft_layout.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Every file below the folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keys are generic paths relative to the folder, so snapshots taken before and after a save
    // compare directly.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] =
                test::read_file(entry.path());
    return files;
}

std::vector<std::string> relative(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.lexically_relative(base).generic_string());
    return out;
}

// With neither timeline file present, the name falls back to `draft_info.json`.
// `draft_content.json` is used only while `draft_info.json` is absent.
TEST(DraftLayout, NamesTheTimelineFileAndWhatIsMissing) {
    TempFolder temp;
    EXPECT_EQ(missing_required_files(temp.path()),
              (std::vector<std::string>{"draft_info.json (or draft_content.json)",
                                        "draft_meta_info.json"}));
    EXPECT_EQ(draft_info_name(temp.path()), "draft_info.json");
    test::write_file(temp / "draft_content.json", "{}");
    EXPECT_EQ(draft_info_name(temp.path()), "draft_content.json");
    EXPECT_EQ(missing_required_files(temp.path()),
              std::vector<std::string>{"draft_meta_info.json"});
    test::write_file(temp / "draft_info.json", "{}");
    EXPECT_EQ(draft_info_name(temp.path()), "draft_info.json");
}

// Everything up to the last `##` and the separator after it is replaced by the draft folder.
// Absolute paths stay as they are, and other relative paths are joined to the draft unchanged.
TEST(DraftLayout, ResolvesTheThreeStoredPathForms) {
    const fs::path draft("/drafts/one");
    EXPECT_EQ(resolve_media_path("##_draftpath_placeholder_0E68_##/Resources/local/a.png", draft),
              draft / "Resources/local/a.png");
    EXPECT_EQ(resolve_media_path("x##y##\\/res/1.png", draft), draft / "res/1.png");
    EXPECT_EQ(resolve_media_path("/abs/b.png", draft), fs::path("/abs/b.png"));
    EXPECT_EQ(resolve_media_path("./c.heic", draft), draft / "./c.heic");
    // The final-folder prefix is swapped only at a path-component boundary, so `/out/finalist`
    // does not match `/out/final`.
    EXPECT_EQ(translate_final_path("/out/final/Resources/a.png", "/out/final", "/out/.work"),
              "/out/.work/Resources/a.png");
    EXPECT_EQ(translate_final_path("/out/finalist/a.png", "/out/final", "/out/.work"),
              "/out/finalist/a.png");
}

// In the bundled draft the final folder is the draft folder itself.
TEST(ProjectAnalyzer, ReadsOurDraft) {
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    DraftAnalyzer a(dir);
    EXPECT_EQ(a.draft_info_name(), "draft_info.json");
    EXPECT_EQ(a.final_dir(), a.draft_dir());
    // Byte-identical copies are mirrors; template.tmp here is another document.
    const std::string id = a.draft_id();
    // Mirrors are listed in this order: the backup, the template copy, then the per-timeline copy.
    EXPECT_EQ(relative(a.draft_info_mirrors(), dir),
              (std::vector<std::string>{"draft_info.json.bak", "template-2.tmp",
                                        "Timelines/" + id + "/draft_info.json"}));
    EXPECT_EQ(a.version_string(), "116.0.0");
    EXPECT_DOUBLE_EQ(a.fps(), 30.0);
    EXPECT_EQ(a.duration_us(), 5000000);
    EXPECT_EQ(a.canvas()["width"], 1080);
    EXPECT_EQ(a.tracks_of_type("video").size(), 1u);
    EXPECT_EQ(a.iter_segments().size(), 4u);
    EXPECT_EQ(a.material_index().size(), 13u);

    const auto image = a.find_image_prototype();
    ASSERT_TRUE(image);
    EXPECT_EQ((*image->material.material)["material_name"], "still.png");
    // The image prototype's segment has three extra materials, in stored order: speeds first,
    // sound channel mappings last.
    const auto extras = a.segment_extras(*image->segment);
    ASSERT_EQ(extras.size(), 3u);
    EXPECT_EQ(extras[0].category, "speeds");
    EXPECT_EQ(extras[2].category, "sound_channel_mappings");
    const auto audio = a.find_audio_prototype();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->material.category, "audios");
}

// The image prototype prefers a material whose type is not `video`, and falls back to the first
// clip when both are videos. The type change just before the second lookup is seen without
// `invalidate()`.
TEST(ProjectAnalyzer, ImagePrototypePrefersStillsAndSkipsWhatCannotResolve) {
    TempFolder temp;
    DraftAnalyzer a(test::copy_own_draft(temp));
    Json& videos = a.materials()["videos"];
    const std::string first = videos[0]["id"], second = videos[1]["id"];
    videos[0]["type"] = "video";
    a.invalidate();
    EXPECT_EQ((*a.find_image_prototype()->material.material)["id"], second);
    videos[1]["type"] = "video";
    EXPECT_EQ((*a.find_image_prototype()->material.material)["id"], first);
    // A number id is not indexed, so neither clip can be a prototype.
    videos[0]["id"] = 5;
    videos[1]["id"] = 6;
    a.invalidate();
    EXPECT_FALSE(a.find_image_prototype());
    EXPECT_FALSE(a.material_by_id(first));
}

// Erasing a material without `invalidate()` must not leave a lookup to the removed entry. Every
// remaining index entry must also match the id of the material it points to.
TEST(ProjectAnalyzer, IndexNeverHandsOutAStaleEntry) {
    TempFolder temp;
    DraftAnalyzer a(test::copy_own_draft(temp));
    Json& videos = a.materials()["videos"];
    const std::string first = videos[0]["id"];
    ASSERT_TRUE(a.material_by_id(first));
    videos.erase(videos.begin());  // changed without invalidate()
    EXPECT_FALSE(a.material_by_id(first));
    for (const auto& m : a.material_index()) EXPECT_EQ((*m.material)["id"], m.id);
}

TEST(ProjectAnalyzer, VersionTextAndLenientNumbers) {
    struct Case {
        const char* members;
        const char* version;
        double fps;
        std::int64_t duration;
    };
    // `new_version` "" falls back to `app_version`, and a `version` of 0 gives empty text. Numeric
    // text such as "29.97" or "1500" is parsed. A number duration of 2.9 truncates to 2. Null,
    // "fast" and the text "1.5" for the integer duration all give 0.
    const Case cases[] = {
        {R"("new_version":"","app_version":"5.9.0","version":360000)", "5.9.0", 0.0, 0},
        {R"("version":0)", "", 0.0, 0},
        {R"("version":360000,"fps":"29.97","duration":"1500")", "360000", 29.97, 1500},
        {R"("app_version":1.5,"fps":null,"duration":2.9)", "1.5", 0.0, 2},
        {R"("new_version":null,"fps":"fast","duration":"1.5")", "", 0.0, 0},
    };
    TempFolder temp;
    // A meta file that holds an array is still accepted here.
    test::write_file(temp / "draft_meta_info.json", "[]");
    for (const auto& c : cases) {
        test::write_file(temp / "draft_info.json", std::string("{") + c.members + "}");
        DraftAnalyzer a(temp.path());
        EXPECT_EQ(a.version_string(), c.version) << c.members;
        EXPECT_DOUBLE_EQ(a.fps(), c.fps) << c.members;
        EXPECT_EQ(a.duration_us(), c.duration) << c.members;
        // Documents without these members give empty materials, tracks and draft id rather than
        // failing.
        EXPECT_TRUE(a.materials().empty() && a.tracks().empty() && a.draft_id().empty());
    }
}

TEST(ProjectAnalyzer, RefusesDocumentsThatCannotBeUsed) {
    TempFolder temp;
    test::write_file(temp / "draft_info.json", "42");
    test::write_file(temp / "draft_meta_info.json", "{}");
    try {
        DraftAnalyzer a(temp.path());
        ADD_FAILURE();
    } catch (const AnalyzerError& e) {
        // A root that is not an object is refused with exactly this message.
        EXPECT_STREQ(e.what(), "draft_info.json root is not a JSON object");
    }
    test::write_file(temp / "draft_info.json", "{}");
    // A byte-order mark before the JSON is refused; the `rfind` at position 0 checks that the
    // message starts with this text.
    test::write_file(temp / "draft_meta_info.json", "\xEF\xBB\xBF{}");
    try {
        DraftAnalyzer a(temp.path());
        ADD_FAILURE();
    } catch (const AnalyzerError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot read draft_meta_info.json: the file is not "
                                              "plain JSON.",
                                              0),
                  0u);
    }
}

// For every saved fixture, loading and saving with no edits must leave each file byte-identical.
TEST(ProjectAnalyzer, SavingRealDraftsUnchangedKeepsEveryByte) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    for (const std::string& name : test::capcut_fixture_names()) {
        TempFolder temp;
        const fs::path dir = test::copy_fixture(name, temp);
        const auto before = snapshot(dir);
        DraftAnalyzer a(dir);
        a.save();
        EXPECT_TRUE(snapshot(dir) == before) << name;
    }
}

TEST(ProjectAnalyzer, SavingAChangeRewritesExactlyTheMirrors) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    // Fixtures absent from this map skip the mirror-list check but still go through the rewrite
    // checks below.
    const std::map<std::string, std::vector<std::string>> expected_mirrors = {
        {"mac220-tts-text", {"draft_info.json.bak", "template-2.tmp"}},
        {"mac430-single-photo", {"draft_info.json.bak", "template-2.tmp"}},
        {"win150-mixed", {"template.tmp"}},
        {"win380-subtitles", {"draft_content.json.bak", "template-2.tmp"}},
        {"win620-effects", {"template-2.tmp"}},
        {"win811-timelines",
         {"template-2.tmp", "Timelines/4E96246F-6E19-4a5c-BDE0-B25479BBD47C/draft_content.json",
          "Timelines/4E96246F-6E19-4a5c-BDE0-B25479BBD47C/template-2.tmp"}},
    };
    for (const std::string& name : test::capcut_fixture_names()) {
        TempFolder temp;
        const fs::path dir = test::copy_fixture(name, temp);
        const auto before = snapshot(dir);
        DraftAnalyzer a(dir);
        if (expected_mirrors.count(name)) {
            EXPECT_EQ(relative(a.draft_info_mirrors(), dir), expected_mirrors.at(name)) << name;
        }
        // Both the timeline and the meta document are edited, so both must be rewritten.
        a.draft()["duration"] = 1234567;
        a.draft()["vf_marker"] = 1.0;
        a.meta()["vf_marker"] = true;
        a.save();
        const auto after = snapshot(dir);
        const std::string root = a.draft_info_name();
        const std::string written = after.at(root);
        // The new key is appended last, and the double keeps its `1.0` form in the compact output.
        EXPECT_NE(written.find(",\"vf_marker\":1.0}"), std::string::npos) << name;
        EXPECT_EQ(written, dump_compact(a.draft())) << name;
        std::set<std::string> changed;
        for (const auto& [file, bytes] : after)
            if (before.at(file) != bytes) changed.insert(file);
        std::set<std::string> expected{root, "draft_meta_info.json"};
        for (const auto& m : relative(a.draft_info_mirrors(), dir)) expected.insert(m);
        // Only the timeline file, the meta file and the mirrors change; every other file keeps its
        // bytes.
        EXPECT_EQ(changed, expected) << name;
        for (const auto& m : relative(a.draft_info_mirrors(), dir)) EXPECT_EQ(after.at(m), written);
        EXPECT_EQ(after.size(), before.size()) << name;  // no temporary file left behind
    }
}

// The meta file keeps its pretty-printed bytes while its contents are unchanged. After an edit it
// is written compactly.
TEST(ProjectAnalyzer, PrettyPrintedMetaIsKeptUntilItChanges) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    TempFolder temp;
    const fs::path dir = test::copy_fixture("mac430-single-photo", temp);
    const std::string pretty = test::read_file(dir / "draft_meta_info.json");
    ASSERT_NE(pretty.find("\n    \""), std::string::npos);
    DraftAnalyzer a(dir);
    a.draft()["duration"] = 7000000;
    a.save();
    EXPECT_EQ(test::read_file(dir / "draft_meta_info.json"), pretty);
    a.meta()["tm_duration"] = 7000000;
    a.save();
    EXPECT_EQ(test::read_file(dir / "draft_meta_info.json"), dump_compact(a.meta()));
}

// A timeline copy that differs by one byte is not treated as a mirror and stays untouched. A
// `draft_content.json` made identical to the root does become a mirror and is rewritten with it.
TEST(ProjectAnalyzer, ADifferingTimelineCopyIsNeverAMirror) {
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    DraftAnalyzer probe(dir);
    const fs::path copy = dir / "Timelines" / probe.draft_id() / "draft_info.json";
    std::string bytes = test::read_file(copy);
    bytes.back() = ' ';
    test::write_file(copy, bytes);
    test::write_file(dir / "draft_content.json", test::read_file(dir / "draft_info.json"));
    DraftAnalyzer a(dir);
    EXPECT_EQ(
        relative(a.draft_info_mirrors(), dir),
        (std::vector<std::string>{"draft_info.json.bak", "draft_content.json", "template-2.tmp"}));
    a.draft()["duration"] = 1;
    a.save();
    EXPECT_EQ(test::read_file(copy), bytes);
    EXPECT_EQ(test::read_file(dir / "draft_content.json"),
              test::read_file(dir / "draft_info.json"));
}

}  // namespace
}  // namespace vf
