// The export debug report: inventory of a draft and its self-contained HTML page.
#include <gtest/gtest.h>

#include <algorithm>

#include "capcut/debug_reporter.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// Each search resumes one character after the last hit, so overlapping matches count; "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The body of one section: from its heading to the next.
std::string section(const std::string& page, const std::string& title) {
    // A missing heading gives an empty body, so the finds that follow fail cleanly rather than
    // search the whole page.
    const size_t start = page.find("<h2>" + title + "</h2>");
    if (start == std::string::npos) return "";
    // The search for the next heading starts inside this heading, past its own "<h2>", so it finds
    // the following section. The last section runs to the page's end.
    const size_t end = page.find("<h2>", start + 4);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(DebugReporterTest, InventoryOfADraftAgainstItsTemplate) {
    ensure_gui_app();
    TempFolder temp;
    const fs::path original = write_small_draft(temp / "template");
    // The exported draft differs from its template in two ways: its main track loses its second
    // segment, and a segment on the second track gains a reference to the id GHOST, which exists
    // nowhere.
    const fs::path exported = write_small_draft(temp / "export", [](Json& d, Json&) {
        d["tracks"][0]["segments"].erase(1);
        d["tracks"][1]["segments"][0]["extra_material_refs"].push_back("GHOST");
    });
    // With a template path given, the report also diffs the two drafts' JSON.
    const DebugReport report = DebugReporter().build(exported, original.string());
    EXPECT_EQ(report.draft_uuid, "0F6A1E8C-1B6A-4A57-9A0F-6C3F7E2B9D11");
    EXPECT_EQ(report.timeline_uuids,
              (std::vector<std::string>{"TRACK-MAIN", "TRACK-TEXT", "TRACK-MUSIC"}));
    EXPECT_EQ(report.track_uuids[0], (DebugTrack{"TRACK-MAIN", "video", 1}));
    EXPECT_EQ(report.unknown_top_level_keys, std::vector<std::string>{"custom_member"});
    EXPECT_EQ(report.broken_references, std::vector<std::string>{"GHOST"});
    EXPECT_EQ(report.reference_graph.size(), 3u);
    EXPECT_EQ(report.asset_paths.size(), 2u);
    EXPECT_FALSE(report.validation.ok());  // validated afresh: the ghost reference
    ASSERT_FALSE(report.json_differences.empty());
    // Differences are written as $-rooted paths; here the erased segment shows as the list length
    // change 2 -> 1.
    EXPECT_NE(std::find(report.json_differences.begin(), report.json_differences.end(),
                        "$.tracks[0].segments: list length 2 -> 1"),
              report.json_differences.end());

    const std::string page = DebugReporter().render_html(report);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(page.rfind("<!DOCTYPE html><html><head><meta charset='utf-8'>", 0), 0u);
    EXPECT_NE(page.find("<span style='color:#e06c60'>INVALID</span>"), std::string::npos);
    EXPECT_NE(section(page, "Unknown top-level properties (preserved)")
                  .find("<li><code>custom_member</code></li>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr class='error'><td>ERROR</td><td>PV_REF</td>"), std::string::npos);
    // The page must end with the closing tags, the last 14 characters.
    EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");

    // Saved as rendered (only the generation time may have ticked on).
    const fs::path saved = DebugReporter().save_html(report, temp / "report.html");
    EXPECT_EQ(saved, temp / "report.html");
    const std::string file = read_file(saved);
    // Everything up to the generation time must match the rendered page. The sizes must also
    // match, so the time text has to keep the same width.
    const size_t cut = page.find("<b>Generated:</b>");
    EXPECT_EQ(file.substr(0, cut), page.substr(0, cut));
    EXPECT_EQ(file.size(), page.size());
}

// Inputs are built to pass the list limits and to carry markup in every field that reaches the
// page.
TEST(DebugReporterTest, LimitsAndEscaping) {
    DebugReport report;
    report.export_dir = "/out/<dir>";
    for (int i = 0; i < 1200; ++i) report.broken_references.push_back(fmt::format("ID-{}", i));
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(fmt::format("M{}", i));
    report.material_uuids = {{"videos", ids}, {"audios", {"A1"}}};
    report.track_uuids = {{"\"><script>alert(1)</script>", "video", 3}};
    report.validation.warning("AR_SIZE", "Could not read <b>bold</b> & 'x'");
    const std::string page = DebugReporter().render_html(report);

    const std::string broken = section(page, "Broken references");
    // Of 1200 broken references only 500 are listed, and the remaining 1200 - 500 = 700 are summed
    // up in one line.
    EXPECT_EQ(count(broken, "<li>"), 500u);
    EXPECT_NE(broken.find("<p class='dim'>... 700 more</p>"), std::string::npos);
    const std::string materials = section(page, "Material UUIDs");
    // A category with 10 ids shows its full count but lists only the first 8, followed by "...".
    EXPECT_NE(
        materials.find(
            "<td>videos</td><td>10</td><td><code>M0, M1, M2, M3, M4, M5, M6, M7</code> ...</td>"),
        std::string::npos);
    EXPECT_LT(materials.find("audios"), materials.find("videos"));  // categories sorted
    // The track id carries a script tag, which must come out escaped everywhere on the page.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>bold"), std::string::npos);
    // The message shows which characters are escaped: <, >, & and the single quote as &#x27;.
    EXPECT_NE(page.find("Could not read &lt;b&gt;bold&lt;/b&gt; &amp; &#x27;x&#x27;"),
              std::string::npos);
    EXPECT_NE(page.find("<code>/out/&lt;dir&gt;</code>"), std::string::npos);
    EXPECT_NE(page.find("<tr class='warning'>"), std::string::npos);
    // With no template set, the template field shows a dash instead of an empty code tag.
    EXPECT_NE(page.find("<b>Template:</b> <code>\u2014</code>"), std::string::npos);
    EXPECT_NE(section(page, "JSON differences (template vs exported draft_info.json)")
                  .find("<p class='dim'>no differences recorded</p>"),
              std::string::npos);
    // The report holds only a warning, and broken references alone do not decide the verdict, so
    // the page still says VALID.
    EXPECT_NE(page.find("<span style='color:#3fa66a'>VALID</span>"), std::string::npos);
}

TEST(DebugReporterTest, AFolderThatIsNoDraftGivesOnlyTheLoadFinding) {
    TempFolder temp;
    // A folder without a draft ends the build at loading, so no tracks or differences are filled,
    // even though the template path given is also missing.
    const DebugReport report = DebugReporter().build(temp.path(), "/no/template");
    ASSERT_EQ(report.validation.issues.size(), 1u);
    EXPECT_EQ(report.validation.issues[0].code, "DBG_LOAD");
    // The load finding's subject is the folder that was asked for.
    EXPECT_EQ(report.validation.subject, temp.path().string());
    EXPECT_TRUE(report.track_uuids.empty());
    EXPECT_TRUE(report.json_differences.empty());
    const std::string page = DebugReporter().render_html(report);
    EXPECT_NE(page.find(">INVALID</span>"), std::string::npos);
    EXPECT_NE(section(page, "Validation report").find("DBG_LOAD"), std::string::npos);
}

TEST(DebugReporterTest, UnreadableTemplateOnlyReplacesTheDifferences) {
    ensure_gui_app();
    TempFolder temp;
    const fs::path exported = write_small_draft(temp / "export");
    ValidationReport given;
    given.subject = "CapCut export";
    given.info("EX_DONE", "done");
    // A validation report passed in is used unchanged, not replaced by a fresh validation as in
    // the first test.
    const DebugReport report = DebugReporter().build(exported, (temp / "missing").string(), given);
    EXPECT_EQ(report.validation, given);
    // An unreadable template gives exactly one difference entry, explaining why no diff was made,
    // instead of an empty list.
    ASSERT_EQ(report.json_differences.size(), 1u);
    EXPECT_EQ(report.json_differences[0].rfind("(diff unavailable: Cannot read draft_info.json", 0),
              0u)
        << report.json_differences[0];
}

}  // namespace
}  // namespace vf::test
