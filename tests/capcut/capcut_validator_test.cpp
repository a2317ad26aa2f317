// Draft and template validation: every finding on a defect made on purpose, and both
// validators on every draft CapCut saved.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "capcut/draft_json.h"
#include "capcut/draft_validator.h"
#include "capcut/template_validator.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Collects each issue's text() in report order, so comparing against an expected vector checks the
// order of findings as well as their wording.
std::vector<std::string> texts(const ValidationReport& report) {
    std::vector<std::string> out;
    for (const auto& issue : report.issues) out.push_back(issue.text());
    return out;
}

// Matches whole issue texts only, not substrings, so every expected finding below is spelled out
// in full, including paths and ids.
bool has(const ValidationReport& report, const std::string& text) {
    const auto all = texts(report);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Counts the issues that match both code and level, so an error and a warning with the same code
// are counted separately.
size_t count_code(const ValidationReport& report, const std::string& code, IssueLevel level) {
    return std::count_if(report.issues.begin(), report.issues.end(),
                         [&](const auto& i) { return i.code == code && i.level == level; });
}

// Puts each issue on its own indented line; it is streamed after failing expectations so the whole
// report shows in the failure message.
std::string dump_issues(const ValidationReport& report) {
    std::string out;
    for (const auto& t : texts(report)) out += "\n  " + t;
    return out;
}

// Loads draft_info.json from the folder, applies the change in memory, then writes the document
// back, so the folder must already hold that file, as every copied draft here does.
void edit_draft(const fs::path& dir, const std::function<void(Json&)>& change) {
    Json draft = load_draft_json(dir / "draft_info.json");
    change(draft);
    save_draft_json(dir / "draft_info.json", draft);
}

// Shorthand for segment s of track t in a draft being edited, used by the cases that change one
// clip's fields.
Json& segment(Json& d, int t, int s) {
    return d["tracks"][t]["segments"][s];
}

// The untouched copy yields exactly these two warnings and nothing else, and Materials/ is
// reported before Assets/.
TEST(ProjectValidator, OurDraftIsCleanApartFromFoldersCapCutNeverWrites) {
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    const ValidationReport report = DraftValidator().validate(dir);
    EXPECT_EQ(report.subject, "Project: " + dir.string());
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{"[WARNING] PV_FOLDER: Folder 'Materials/' not present",
                                        "[WARNING] PV_FOLDER: Folder 'Assets/' not present"}));
}

// Each case gets a fresh copy of the draft with a single change and expects its finding to be
// among the issues; other findings may appear as well, since only has() is checked.
TEST(ProjectValidator, ReportsEachDefect) {
    struct Case {
        std::function<void(Json&)> change;
        std::string finding;
    };
    // A finding that ends in a space is completed at run time with the id of the first speeds
    // material, which the PV_MAT_DUP case copies into canvases.
    const Case cases[] = {
        {[](Json& d) { d["tracks"] = 5; },
         "[ERROR] PV_TRACKS: draft_info.json has no 'tracks' list"},
        {[](Json& d) { d.erase("materials"); },
         "[ERROR] PV_MATERIALS: draft_info.json has no 'materials' object"},
        {[](Json& d) { d["id"] = ""; }, "[WARNING] PV_UUID: Project has no id"},
        {[](Json& d) { d["duration"] = 0; }, "[WARNING] PV_DURATION: Project duration is zero"},
        {[](Json& d) { d["tracks"][1] = "text"; }, "[ERROR] PV_TRACK: Track #1 is not an object"},
        {[](Json& d) { d["tracks"][2]["id"] = ""; }, "[ERROR] PV_TRACK_ID: Track #2 has no id"},
        {[](Json& d) { d["tracks"][0]["segments"] = Json::object(); },
         "[ERROR] PV_SEGMENTS: Track #0 segments is not a list"},
        {[](Json& d) { d["tracks"][0]["segments"].push_back(3); },
         "[ERROR] PV_SEGMENT: track #0 segment #2 is not an object"},
        {[](Json& d) { segment(d, 0, 1)["id"] = 0; },
         "[ERROR] PV_SEGMENT_ID: track #0 segment #1 has no id"},
        {[](Json& d) { segment(d, 2, 0)["target_timerange"] = nullptr; },
         "[ERROR] PV_TIMERANGE: track #2 segment #0 has no target_timerange"},
        {[](Json& d) { segment(d, 0, 0)["target_timerange"]["start"] = "soon"; },
         "[ERROR] PV_TIMERANGE: track #0 segment #0 has non-numeric timerange"},
        {[](Json& d) { segment(d, 0, 0)["target_timerange"].erase("duration"); },
         "[ERROR] PV_TIMERANGE: track #0 segment #0 has invalid timerange (start=0, "
         "duration=-1)"},
        {[](Json& d) { segment(d, 0, 1)["target_timerange"]["start"] = 1999999; },
         "[ERROR] PV_OVERLAP: track #0 segment #1 overlaps the previous segment"},
        {[](Json& d) { d["materials"]["images"] = Json::object(); },
         "[ERROR] PV_MAT_CAT: Material category 'images' is not a list"},
        {[](Json& d) { d["materials"]["speeds"].push_back(7); },
         "[ERROR] PV_MAT: Material in 'speeds' is not an object"},
        {[](Json& d) {
             // An id that is present but empty is expected to produce the same PV_MAT_ID finding
             // as a missing one.
             d["materials"]["speeds"].push_back(Json{{"id", ""}});
         },
         "[ERROR] PV_MAT_ID: Material in 'speeds' has no id"},
        {[](Json& d) { d["materials"]["canvases"].push_back(d["materials"]["speeds"][0]); },
         "[ERROR] PV_MAT_DUP: Duplicate material id: "},
        {[](Json& d) { segment(d, 2, 0)["material_id"] = "MISSING"; },
         "[ERROR] PV_REF: Broken reference: MISSING is referenced but not defined"},
        {[](Json& d) {
             // An images material that no segment refers to is expected to produce a PV_UNUSED
             // warning, not an error.
             d["materials"]["images"].push_back(Json{{"id", "LONELY"}});
         },
         "[WARNING] PV_UNUSED: Unused asset material: images/LONELY"},
        {[](Json& d) {
             // Replaces the whole beats list with one material whose cache path does not exist;
             // the warning quotes both the id and the path as written.
             d["materials"]["beats"] = Json::array({{{"id", "B1"}, {"path", "/nowhere/b.json"}}});
         },
         "[WARNING] PV_ASSET_CACHE: Missing cache file for beats material 'B1': /nowhere/b.json"},
        {[](Json& d) {
             // Both version keys are removed, because the case expects PV_VERSION only when the
             // draft has neither one.
             d.erase("new_version");
             d.erase("version");
         },
         "[WARNING] PV_VERSION: No version information present"},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path dir = test::copy_own_draft(temp);
        // The id is read before the change runs, so the duplicate case knows which id it copied
        // into canvases.
        std::string dup_id;
        edit_draft(dir, [&](Json& d) {
            dup_id = d["materials"]["speeds"][0]["id"];
            c.change(d);
        });
        const ValidationReport report = DraftValidator().validate(dir);
        // For example, "…Duplicate material id: " plus dup_id; every other finding is used exactly
        // as it is written in the table.
        const std::string expected = c.finding.back() == ' ' ? c.finding + dup_id : c.finding;
        EXPECT_TRUE(has(report, expected)) << expected << dump_issues(report);
    }
    // The missing-file case stands outside the table because it deletes a file instead of editing
    // the JSON.
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    fs::remove(dir / "Resources/local/still.png");
    // CapCut's placeholder for the draft folder is shown as the folder it stands for.
    const ValidationReport report = DraftValidator().validate(dir);
    const std::string missing = (dir / "Resources/local/still.png").string();
    // The finding names the videos category, uses the file name as the material name, and quotes
    // the full path inside the copied folder.
    EXPECT_TRUE(has(report,
                    "[ERROR] PV_ASSET: Missing asset file for videos material "
                    "'still.png': " +
                        missing))
        << dump_issues(report);
}

// There are three early stops: a missing folder yields only PV_DIR, an empty folder yields one
// PV_FILE per required document, and an unreadable draft yields a single PV_JSON.
TEST(ProjectValidator, StopsEarlyOnFoldersAndDocuments) {
    TempFolder temp;
    EXPECT_EQ(texts(DraftValidator().validate(temp / "none")),
              std::vector<std::string>{"[ERROR] PV_DIR: Folder does not exist: " +
                                       (temp / "none").string()});
    EXPECT_EQ(texts(DraftValidator().validate(temp.path())),
              (std::vector<std::string>{
                  "[ERROR] PV_FILE: Required file missing: draft_info.json (or draft_content.json)",
                  "[ERROR] PV_FILE: Required file missing: draft_meta_info.json"}));
    // The draft is written under its alternative name, draft_content.json, and cut off after "["
    // so that parsing fails; the meta document is valid, so only the draft's error remains.
    test::write_file(temp / "draft_content.json", "{\"tracks\":[");
    test::write_file(temp / "draft_meta_info.json", "{}");
    const auto report = DraftValidator().validate(temp.path());
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].code, "PV_JSON");
    // rfind at position 0 checks that the message starts with this sentence, leaving whatever
    // follows it free.
    EXPECT_EQ(report.issues[0].message.rfind("Cannot read draft_content.json: the file is not "
                                             "plain JSON.",
                                             0),
              0u);
}

TEST(ProjectValidator, SegmentsBackToBackAreFineAndOverlapsUnderTransitionsOnlyWarn) {
    // CapCut 1.5.0 starts the clip after an overlapping transition earlier by the
    // transition's length: such an overlap is CapCut's own and must not refuse a draft.
    struct Case {
        // This is the start of the second clip in microseconds; the first clip ends at 2000000, as
        // the PV_OVERLAP case in ReportsEachDefect shows.
        std::int64_t second_start;
        bool is_overlap;
        std::optional<IssueLevel> level;
    };
    // The transition lasts 500000 µs. Starting at 2000000 touches the first clip with no overlap.
    // Starting at 1500000 overlaps by exactly 500000 and 1499999 by 500001, both of which only
    // warn. Starting at 1499990 overlaps by 500010, which is an error. A transition with
    // is_overlap false gives an error even at 500000.
    const Case cases[] = {
        {2000000, true, std::nullopt},        {1500000, true, IssueLevel::Warning},
        {1499999, true, IssueLevel::Warning},  // a microsecond of rounding
        {1499990, true, IssueLevel::Error},    // longer than the transition
        {1500000, false, IssueLevel::Error},   // a transition that does not overlap
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path dir = test::copy_own_draft(temp);
        edit_draft(dir, [&](Json& d) {
            // The transition material is attached to the first clip through extra_material_refs,
            // so it sits at the cut between clips 0 and 1.
            d["materials"]["transitions"] = Json::array({{{"duration", 500000},
                                                          {"id", "TR"},
                                                          {"is_overlap", c.is_overlap},
                                                          {"type", "transition"}}});
            segment(d, 0, 0)["extra_material_refs"].push_back("TR");
            segment(d, 0, 1)["target_timerange"]["start"] = c.second_start;
        });
        const auto report = DraftValidator().validate(dir);
        // Summing both levels catches an unexpected second finding whatever its level; the check
        // below then pins the one finding to the expected level.
        const auto overlaps = count_code(report, "PV_OVERLAP", IssueLevel::Error) +
                              count_code(report, "PV_OVERLAP", IssueLevel::Warning);
        EXPECT_EQ(overlaps, c.level ? 1u : 0u) << c.second_start;
        if (c.level) {
            EXPECT_EQ(count_code(report, "PV_OVERLAP", *c.level), 1u)
                << c.second_start << dump_issues(report);
        }
    }
}

// Sixty unused videos are added, but the report is expected to hold only 50 PV_UNUSED warnings, so
// that finding is capped.
TEST(ProjectValidator, LimitsUnusedFindingsAndFindsMediaOfTheWorkFolder) {
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    const fs::path final_dir = temp / "final";
    edit_draft(dir, [&](Json& d) {
        for (int i = 0; i < 60; ++i)
            d["materials"]["videos"].push_back(Json{{"id", "UNUSED" + std::to_string(i)}});
        // This path points into the final folder, which does not exist yet; validating with
        // final_dir is expected to raise no PV_ASSET for it.
        d["materials"]["videos"][0]["path"] = (final_dir / "Resources/local/still.png").string();
        d["materials"]["videos"][1]["path"] = "Resources/local/second.png";
    });
    const auto report = DraftValidator().validate(dir, final_dir);
    EXPECT_EQ(count_code(report, "PV_UNUSED", IssueLevel::Warning), 50u);
    EXPECT_EQ(count_code(report, "PV_ASSET", IssueLevel::Error), 0u) << dump_issues(report);
    // Without the final folder, the same draft yields exactly one PV_ASSET error.
    EXPECT_EQ(count_code(DraftValidator().validate(dir), "PV_ASSET", IssueLevel::Error), 1u);
}

// In every fixture the only error allowed is a missing asset; win150-mixed must carry exactly nine
// overlap warnings and every other fixture none.
TEST(ProjectValidator, CapCutDraftsOnlyLackTheMediaLeftOutOfTheFixtures) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    for (const std::string& name : test::capcut_fixture_names()) {
        const auto report = DraftValidator().validate(test::capcut_fixtures_dir() / name);
        for (const auto& issue : report.issues) {
            if (issue.level == IssueLevel::Error) {
                EXPECT_EQ(issue.code, "PV_ASSET") << name << ": " << issue.text();
            }
        }
        const size_t overlaps = count_code(report, "PV_OVERLAP", IssueLevel::Warning);
        EXPECT_EQ(overlaps, name == "win150-mixed" ? 9u : 0u) << name;
    }
}

TEST(TemplateValidator, DescribesOurDraft) {
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    // The path is passed with a trailing slash: info.path comes back without it, while the report
    // subject keeps the string as given.
    const TemplateInfo info = TemplateValidator().validate(dir.string() + "/");
    EXPECT_EQ(info.status, TEMPLATE_OK);
    EXPECT_EQ(info.path, dir.string());
    EXPECT_EQ(info.name, "Örnek şablon");
    EXPECT_EQ(info.capcut_version, "116.0.0");
    EXPECT_EQ(info.resolution(), "1080x1920");
    EXPECT_EQ(info.ratio, "9:16");
    EXPECT_DOUBLE_EQ(info.fps, 30.0);
    // The size must equal folder_size of the copy, and last_modified must fall within 600 s of
    // now, since the copy was just made.
    EXPECT_EQ(info.size_bytes, folder_size(dir));
    EXPECT_GT(info.size_bytes, 20000);
    EXPECT_NEAR(info.last_modified, now_epoch_seconds(), 600.0);
    EXPECT_EQ(info.report.subject, "Template: " + dir.string() + "/");
    // The template validator words the folder warnings differently from the project validator and
    // adds that they are normal.
    EXPECT_EQ(texts(info.report),
              (std::vector<std::string>{
                  "[WARNING] TPL_FOLDER: Folder 'Materials/' not present (normal for some CapCut "
                  "versions)",
                  "[WARNING] TPL_FOLDER: Folder 'Assets/' not present (normal for some CapCut "
                  "versions)"}));
}

TEST(TemplateValidator, DecidesWhatIsUsable) {
    // This is the smallest usable draft, with one video track holding one photo clip; every other
    // case below is built from it by string replacement.
    const std::string photo_only =
        R"({"id":"P","version":360000,"tracks":[{"id":"T","type":"video","segments":[{"id":"S",)"
        R"("material_id":"M","target_timerange":{"start":0,"duration":1}}]}],)"
        R"("materials":{"videos":[{"id":"M","type":"photo"}]}})";
    struct Case {
        std::string draft;
        std::string meta;
        std::string status;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    // Five TPL_FOLDER warnings are expected because each case folder holds only the two documents
    // and no subfolders.
    const auto folders = std::vector<std::string>(5, "TPL_FOLDER");
    // Appends b to a copy of a and returns the copy, so the folder warnings always come before the
    // case's own warnings.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::string video_only = photo_only;
    // Replaces the 7-character token "photo", quotes included, so the clip becomes a video; it
    // stays usable but also warns TPL_PROTO_VIDEO.
    video_only.replace(video_only.find("\"photo\""), 7, "\"video\"");
    std::string old = photo_only;
    old.replace(old.find("360000"), 6, "-3");
    std::string dotted = photo_only;
    // A dotted string given as the version is accepted: the status stays OK and nothing extra is
    // reported.
    dotted.replace(dotted.find("360000"), 6, "\"1.2.3\"");
    // A version whose audio clips are known: the narration is built in that shape.
    std::string soundless = photo_only;
    // Replacing zero characters inserts new_version before the "version" key, so both keys are
    // present; with it the TPL_PROTO_AUDIO warning goes away.
    soundless.replace(soundless.find("\"version\""), 0, R"("new_version":"116.0.0",)");
    std::string unknown_type = photo_only;
    unknown_type.replace(unknown_type.find("\"photo\""), 7, "\"gif\"");
    // In the gif case the meta "[]" is not an object, giving TPL_META, and no usable image clip
    // remains, giving TPL_PROTO_IMAGE. In the last case, tracks as an object and materials as a
    // list are errors, while the missing id and version are only warnings.
    const Case cases[] = {
        {photo_only, "{}", TEMPLATE_OK, {}, with(folders, {"TPL_PROTO_AUDIO"})},
        {video_only, "{}", TEMPLATE_OK, {}, with(folders, {"TPL_PROTO_VIDEO", "TPL_PROTO_AUDIO"})},
        {old, "{}", TEMPLATE_INVALID, {"TPL_VERSION_OLD"}, with(folders, {"TPL_PROTO_AUDIO"})},
        {dotted, "{}", TEMPLATE_OK, {}, with(folders, {"TPL_PROTO_AUDIO"})},
        {soundless, "{}", TEMPLATE_OK, {}, folders},
        {unknown_type,
         "[]",
         TEMPLATE_INVALID,
         {"TPL_META", "TPL_PROTO_IMAGE"},
         with(folders, {"TPL_PROTO_AUDIO"})},
        {R"({"tracks":{},"materials":[]})",
         "{}",
         TEMPLATE_INVALID,
         {"TPL_TRACKS", "TPL_MATERIALS", "TPL_PROTO_IMAGE"},
         with(folders, {"TPL_ID", "TPL_PROTO_AUDIO", "TPL_VERSION"})},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        test::write_file(temp / "draft_content.json", c.draft);
        test::write_file(temp / "draft_meta_info.json", c.meta);
        const TemplateInfo info = TemplateValidator().validate(temp.path());
        std::vector<std::string> errors, warnings;
        for (const auto& i : info.report.issues)
            (i.level == IssueLevel::Error ? errors : warnings).push_back(i.code);
        EXPECT_EQ(info.status, c.status) << c.draft;
        EXPECT_EQ(errors, c.errors) << c.draft;
        EXPECT_EQ(warnings, c.warnings) << c.draft;
        if (!c.errors.empty() && c.errors[0] == "TPL_VERSION_OLD") {
            EXPECT_TRUE(
                has(info.report, "[ERROR] TPL_VERSION_OLD: Draft schema version -3 is too old"));
        }
    }
}

// When validation stops early, the fields it never reaches keep their defaults; the name of a
// missing folder is expected to be its last path component, "gone".
TEST(TemplateValidator, EarlyStopsKeepTheDefaults) {
    TempFolder temp;
    const TemplateInfo missing = TemplateValidator().validate(temp / "gone");
    EXPECT_EQ(missing.status, TEMPLATE_MISSING);
    EXPECT_EQ(missing.name, "gone");
    EXPECT_EQ(texts(missing.report), std::vector<std::string>{"[ERROR] TPL_MISSING: Folder does "
                                                              "not exist: " +
                                                              (temp / "gone").string()});
    // The draft document is not JSON, so TPL_JSON is the only issue and the version and size are
    // never filled in.
    test::write_file(temp / "draft_info.json", "ZW5jcnlwdGVk");
    test::write_file(temp / "draft_meta_info.json", "{}");
    const TemplateInfo encrypted = TemplateValidator().validate(temp.path());
    EXPECT_EQ(encrypted.status, TEMPLATE_INVALID);
    ASSERT_EQ(encrypted.report.issues.size(), 1u);
    EXPECT_EQ(encrypted.report.issues[0].code, "TPL_JSON");
    EXPECT_EQ(encrypted.capcut_version, "");
    EXPECT_EQ(encrypted.size_bytes, 0);
}

TEST(TemplateValidator, AcceptsEveryCapCutDraftThatHasAClipToCopy) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    struct Expected {
        const char* version;
        const char* resolution;
        const char* ratio;
    };
    const std::map<std::string, Expected> expected = {
        {"mac220-tts-text", {"75.0.0", "1920x1080", "custom"}},
        {"mac430-single-photo", {"116.0.0", "1080x1920", "original"}},
        {"win150-mixed", {"68.0.1", "1080x1920", "original"}},
        {"win380-subtitles", {"109.0.0", "1920x1013", "original"}},
        {"win620-effects", {"135.0.0", "1920x1080", "16:9"}},
        {"win811-timelines", {"159.0.0", "1920x1013", "original"}},
    };
    for (const std::string& name : test::capcut_fixture_names()) {
        const TemplateInfo info = TemplateValidator().validate(test::capcut_fixtures_dir() / name);
        std::vector<std::string> errors;
        for (const auto& i : info.report.errors()) errors.push_back(i.code);
        // The 2.2.0 draft has no visual clip at all, so nothing could be cloned from it.
        if (name == "mac220-tts-text") {
            EXPECT_EQ(errors, std::vector<std::string>{"TPL_PROTO_IMAGE"});
            EXPECT_EQ(info.status, TEMPLATE_INVALID);
        } else {
            // The fixtures ship without their media: the files an export would keep are
            // reported missing, and nothing else is wrong.
            for (const std::string& code : errors) EXPECT_EQ(code, "PV_ASSET") << name;
            // The status is expected to be OK exactly when no error was reported, and invalid
            // otherwise.
            EXPECT_EQ(info.status, errors.empty() ? TEMPLATE_OK : TEMPLATE_INVALID) << name;
        }
        if (!expected.count(name)) continue;
        EXPECT_EQ(info.capcut_version, expected.at(name).version) << name;
        EXPECT_EQ(info.resolution(), expected.at(name).resolution) << name;
        EXPECT_EQ(info.ratio, expected.at(name).ratio) << name;
        // Every fixture in the map is expected to report 30 fps.
        EXPECT_DOUBLE_EQ(info.fps, 30.0) << name;
        EXPECT_FALSE(info.name.empty()) << name;
    }
}

// The expected order is removed keys, then added keys, then changed values. 1 against 1.0 counts
// as a type change, not an equal value. The lists report their length change and also compare
// index by index over the shorter length, so only index 1 (2 against 5) is reported.
TEST(JsonDifferences, ListsStructuralChanges) {
    const Json a = Json::parse(R"({"keep":1,"gone":2,"n":1,"list":[1,2,3],"o":{"x":"a"}})");
    const Json b = Json::parse(R"({"keep":1,"n":1.0,"list":[1,5,3,4,5],"o":{"x":"b"},"new":0})");
    EXPECT_TRUE(DraftValidator::json_differences(a, a).empty());
    EXPECT_EQ(DraftValidator::json_differences(a, b),
              (std::vector<std::string>{"$.gone: removed", "$.new: added", "$.n: type changed",
                                        "$.list: list length 3 -> 5", "$.list[1]: value changed",
                                        "$.o.x: value changed"}));
    // The third argument replaces the "$" root prefix, and 2 caps the list at its first two
    // entries.
    EXPECT_EQ(DraftValidator::json_differences(a, b, "root", 2),
              (std::vector<std::string>{"root.gone: removed", "root.new: added"}));
}

}  // namespace
}  // namespace vf
