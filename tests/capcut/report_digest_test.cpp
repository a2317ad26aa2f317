// A failed check read the way a user takes it in: missing media counted per kind and
// placed in their folder, other errors once per code.
#include "capcut/report_digest.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(ReportDigest, SharedFolderOfPaths) {
    // Each expected value is the deepest folder all the paths share. Mixed separators come back
    // with forward slashes, and a single file gives its own folder. Paths that agree only on "/"
    // or a drive letter, or on nothing, give "".
    const struct {
        std::vector<std::string> files;
        std::string folder;
    } cases[] = {
        {{"/d/Resources/local/a.mp3", "/d/Resources/local/b.mp3"}, "/d/Resources/local"},
        {{"/d/Resources/local/a.mp3", "/d/Resources/x/b.mp3"}, "/d/Resources"},
        {{"/d/a.mp3"}, "/d"},
        {{"C:/Quran/data/001.mp3", "C:\\Quran\\data\\002.mp3"}, "C:/Quran/data"},
        {{"/a/x.mp3", "/b/y.mp3"}, ""},
        {{"C:/a/x.mp3", "D:/a/y.mp3"}, ""},
        {{"C:/a/x.mp3", "C:/b/y.mp3"}, ""},
        {{}, ""},
    };
    // The case's file count labels a failure.
    for (const auto& c : cases) EXPECT_EQ(shared_folder(c.files), c.folder) << c.files.size();
}

TEST(ReportDigest, MissingFileMessagesReadBack) {
    // The material name contains an apostrophe and a colon, so reading the message back cannot
    // depend on splitting at either.
    const std::string message =
        missing_file_message(MISSING_ASSET, "audios", "it's: odd", "/d/Resources/local/m.mp3");
    EXPECT_EQ(message,
              "Missing asset file for audios material 'it's: odd': /d/Resources/local/m.mp3");
    const auto parsed = parse_missing_file(message);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->category, "audios");
    EXPECT_EQ(parsed->file, "/d/Resources/local/m.mp3");
    // A message in any other shape gives an empty result.
    EXPECT_FALSE(parse_missing_file("Broken reference: x is referenced but not defined"));
}

TEST(ReportDigest, GroupsMissingMediaByKindAndOtherErrorsByCode) {
    ValidationReport report;
    const auto missing = [&](const char* category, const std::string& file) {
        report.error("PV_ASSET", missing_file_message(MISSING_ASSET, category, "m", file));
    };
    // 33 different files, then a repeat of 0.mp3 that is counted once, then a "sound" material
    // under fx/ that joins the same Audio group as "audios". That makes 33 + 1 = 34 files, whose
    // deepest shared folder is still Resources/local.
    for (int i = 0; i < 33; ++i)
        missing("audios", "/t/Resources/local/" + std::to_string(i) + ".mp3");
    missing("audios", "/t/Resources/local/0.mp3");  // a second material on the same file
    missing("photos", "/pics/cover.png");
    missing("sound", "/t/Resources/local/fx/boom.wav");
    report.error("PV_REF", "Broken reference: a is referenced but not defined");
    // A warning stays out of the digest, even when it is about a missing file.
    report.warning("PV_ASSET_CACHE",
                   missing_file_message(MISSING_CACHE, "beats", "b", "/t/cache/b.json"));
    // A second PV_REF issue that arrives after other issues joins the first one's entry:
    // other_errors keeps one entry per code, holding the first issue and a count.
    report.error("PV_REF", "Broken reference: b is referenced but not defined");
    report.error("TPL_VERSION_OLD", "Draft schema version 3 is too old");

    const ReportDigest digest = digest_report(report);
    ASSERT_EQ(digest.missing_media.size(), 2u);
    EXPECT_EQ(digest.missing_media[0].kind, MediaWord::Audio);
    EXPECT_EQ(digest.missing_media[0].files.size(), 34u) << "33 music files and one effect";
    EXPECT_EQ(digest.missing_media[0].folder, "/t/Resources/local");
    EXPECT_EQ(digest.missing_media[1].kind, MediaWord::Picture);
    EXPECT_EQ(digest.missing_media[1].folder, "/pics");
    ASSERT_EQ(digest.other_errors.size(), 2u) << "warnings stay in the details";
    EXPECT_EQ(digest.other_errors[0].first.code, "PV_REF");
    EXPECT_EQ(digest.other_errors[0].count, 2u);
    EXPECT_EQ(digest.other_errors[1].first.code, "TPL_VERSION_OLD");
    EXPECT_EQ(digest.other_errors[1].count, 1u);
}

}  // namespace
}  // namespace vf
