// The template library, byte-preserving template copies and zip backups.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <map>
#include <regex>

#include "capcut/capcut_types.h"
#include "capcut/draft_analyzer.h"
#include "capcut/draft_cloner.h"
#include "capcut/template_manager.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The manager is given list_, default_ and a callback that counts saves; the tests read these
// fields afterwards to see what the manager stored and how often it asked for a save.
class TemplateManagerTest : public ::testing::Test {
protected:
    // Each call builds a fresh manager over the same fields.
    TemplateManager manager() {
        return TemplateManager({list_, default_, [this] { ++saves_; }});
    }
    std::string valid(const std::string& name) {
        return test::copy_own_draft(temp_, name).string();
    }
    // A folder holding only an empty-object meta file and no draft_info.json.
    std::string invalid(const std::string& name) {
        test::write_file(temp_ / name / "draft_meta_info.json", "{}");
        return (temp_ / name).string();
    }
    TempFolder temp_;
    std::vector<std::string> list_;
    std::string default_;
    int saves_ = 0;
};

TEST_F(TemplateManagerTest, FirstValidTemplateBecomesTheDefault) {
    auto m = manager();
    const std::string first = valid("first"), second = valid("second");
    // The trailing slash is dropped: the stored default below equals the path without it.
    EXPECT_EQ(m.add_template(first + "/").status, TEMPLATE_OK);
    EXPECT_EQ(m.add_template(second).status, TEMPLATE_OK);
    // Adding a listed path again does not duplicate it, yet it still counts as a save, giving
    // three saves for three adds.
    EXPECT_EQ(m.add_template(first).status, TEMPLATE_OK);  // listed once
    EXPECT_EQ(default_, first);
    EXPECT_EQ(m.template_paths(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(saves_, 3);
    EXPECT_TRUE(m.has_valid_default());
    const auto infos = m.templates();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].path, first);

    // Removing the default clears it to an empty string and saves a fourth time.
    m.remove_template(first);
    EXPECT_EQ(default_, "");
    EXPECT_EQ(m.template_paths(), (std::vector<std::string>{second}));
    EXPECT_FALSE(m.default_template());
    EXPECT_EQ(saves_, 4);
}

TEST_F(TemplateManagerTest, AFolderThatFailsValidationIsNotListed) {
    auto m = manager();
    const std::string good = valid("0429");
    // The broken folder has the same last name as the good one, inside another folder.
    const std::string broken = invalid("copy/0429");
    const std::string gone = (temp_ / "nowhere").string();
    EXPECT_EQ(m.add_template(good).status, TEMPLATE_OK);
    // Both a folder that fails validation and a path that does not exist must be refused with
    // errors in the report.
    for (const std::string& refused : {broken, gone}) {
        const TemplateInfo info = m.add_template(refused);
        EXPECT_NE(info.status, TEMPLATE_OK) << refused;
        EXPECT_FALSE(info.report.errors().empty()) << "the caller can say why";
    }
    EXPECT_EQ(m.template_paths(), std::vector<std::string>{good});
    EXPECT_EQ(default_, good);
    EXPECT_EQ(saves_, 1) << "a refusal changes no settings";
    // Chosen explicitly as the default, a broken folder is listed: the user asked for it.
    m.set_default(broken);
    EXPECT_EQ(m.template_paths(), (std::vector<std::string>{good, broken}));
    // The broken folder is the default now, so there is no valid default.
    EXPECT_FALSE(m.has_valid_default());
}

TEST_F(TemplateManagerTest, SetDefaultListsANewFolder) {
    auto m = manager();
    const std::string path = valid("t");
    // Setting an unlisted folder as default also appends it to the list.
    m.set_default(path);
    EXPECT_EQ(list_, std::vector<std::string>{path});
    EXPECT_EQ(m.default_template()->status, TEMPLATE_OK);
}

TEST_F(TemplateManagerTest, CachedStatusLastsUntilRevalidation) {
    auto m = manager();
    const std::string path = valid("t");
    m.add_template(path);
    fs::remove(fs::path(path) / "draft_info.json");
    // Without revalidation the status cached when the folder was added is returned, though
    // draft_info.json is gone.
    EXPECT_EQ(m.info_for(path).status, TEMPLATE_OK);
    EXPECT_TRUE(m.has_valid_default());
    // Passing true revalidates; the INVALID result then replaces the cached status, as the next
    // line shows.
    EXPECT_EQ(m.default_template(true)->status, TEMPLATE_INVALID);
    EXPECT_EQ(m.info_for(path).status, TEMPLATE_INVALID);
    fs::remove_all(path);
    // Once the folder is gone, revalidation reports it as MISSING.
    EXPECT_EQ(m.templates(true)[0].status, TEMPLATE_MISSING);
}

// lstat describes a link itself rather than its target; on failure the expectation is recorded and
// a zeroed stat is returned.
struct stat stat_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

#ifdef __APPLE__
// macOS names the nanosecond time fields st_atimespec and st_mtimespec; other systems name them
// st_atim and st_mtim.
timespec access_time(const struct stat& st) {
    return st.st_atimespec;
}
timespec modify_time(const struct stat& st) {
    return st.st_mtimespec;
}
#else
timespec access_time(const struct stat& st) {
    return st.st_atim;
}
timespec modify_time(const struct stat& st) {
    return st.st_mtim;
}
#endif

// A template with everything a copy could lose: a hidden file, links to a file and a
// folder, an unfamiliar folder, binary bytes, odd permissions and old time stamps; and
// the lock CapCut leaves in a draft it has open, which a copy must not carry.
fs::path unusual_template(const TempFolder& temp) {
    const fs::path dir = test::copy_own_draft(temp, "template");
    test::write_file(dir / ".draft_note", "kept");
    test::write_file(dir / ".locked", "");
    // The explicit length 5 is needed because the bytes start with '\0', where the pointer-only
    // constructor would stop and give an empty string.
    test::write_file(dir / "matting" / "a" / "mask.bin", std::string("\0\x01\xff\r\n", 5));
    // Link targets are relative, so they resolve against the draft folder and stay valid in a
    // copy.
    fs::create_symlink("draft_meta_info.json", dir / "meta_link.json");
    fs::create_symlink("Resources", dir / "resources_link");
    fs::permissions(dir / "draft_settings", fs::perms(0640), fs::perm_options::replace);
    // For utimensat the first entry sets the access time and the second the modification time; the
    // nonzero nanoseconds let the copy's times be checked to the nanosecond.
    const struct timespec times[2] = {{978307200, 123456789}, {1000000000, 987654321}};
    EXPECT_EQ(::utimensat(AT_FDCWD, (dir / "draft_info.json").c_str(), times, 0), 0);
    return dir;
}

TEST(ProjectCloner, CopiesEveryFileWithTimesPermissionsAndLinks) {
    TempFolder temp;
    const fs::path source = unusual_template(temp);
    std::vector<std::string> progress;
    const fs::path target = DraftCloner::clone(
        source, temp / "out" / "export", [&](const std::string& m) { progress.push_back(m); });
    EXPECT_EQ(target, temp / "out" / "export");
    // The clone reports exactly one progress message.
    EXPECT_EQ(progress, std::vector<std::string>{"Cloning template to " + target.string()});
    // Before anything reads the copy, which may move its access time.
    EXPECT_EQ(access_time(stat_of(target / "draft_info.json")).tv_sec, 978307200);
    size_t files = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        // The lock file is skipped here because the copy must not contain it.
        if (entry.path().filename() == ".locked") continue;
        const fs::path copy = target / entry.path().lexically_relative(source);
        const struct stat a = stat_of(entry.path()), b = stat_of(copy);
        // Modes are compared for files and links; real folders are left out of this check, and ec
        // keeps is_directory from throwing.
        if (!entry.is_directory(ec) || entry.is_symlink()) {
            EXPECT_EQ(a.st_mode, b.st_mode) << copy;
        }
        // Links are compared by their target text, so each one must be copied as a link and not as
        // the file it names.
        if (entry.is_symlink()) {
            EXPECT_EQ(fs::read_symlink(copy), fs::read_symlink(entry.path()));
        } else if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(test::read_file(copy), test::read_file(entry.path())) << copy;
            // Modification times must match to the nanosecond.
            EXPECT_EQ(modify_time(a).tv_sec, modify_time(b).tv_sec) << copy;
            EXPECT_EQ(modify_time(a).tv_nsec, modify_time(b).tv_nsec) << copy;
        }
    }
    EXPECT_GE(files, 12u);
    EXPECT_TRUE(fs::is_regular_file(target / ".draft_note"));
    EXPECT_FALSE(fs::exists(target / ".locked"));
    // Exactly one file fewer than the source: the lock file.
    EXPECT_EQ(count_files(target), count_files(source) - 1);
}

TEST(ProjectCloner, RefusesTargetsItMustNotTouch) {
    TempFolder temp;
    const fs::path source = test::copy_own_draft(temp, "tpl");
    test::write_file(temp / "taken" / "keep.txt", "mine");
    struct Case {
        fs::path from;
        fs::path to;
        std::string message;
    };
    const Case cases[] = {
        {temp / "nothing", temp / "a", "Template folder not found: " + (temp / "nothing").string()},
        {source, temp / "taken",
         "Target already exists (never overwritten): " + (temp / "taken").string()},
        {source, source / "inner", "Target folder cannot be inside the template folder"},
        {source, source, "Target already exists (never overwritten): " + source.string()},
    };
    for (const auto& c : cases) {
        try {
            DraftCloner::clone(c.from, c.to);
            ADD_FAILURE() << c.to;
        } catch (const CloneError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // A refused target keeps its existing contents.
    EXPECT_EQ(test::read_file(temp / "taken" / "keep.txt"), "mine");
    // The refused "inner" target must not be created.
    EXPECT_FALSE(fs::exists(source / "inner"));
    // "tpl2" begins with the text of the "tpl" path, so success here shows the inside check does
    // not compare plain string prefixes.
    EXPECT_NO_THROW(DraftCloner::clone(source, temp / "tpl2"));  // a sibling, not inside
}

TEST(ProjectCloner, APipeInTheTemplateFailsInsteadOfBlocking) {
    TempFolder temp;
    const fs::path source = test::copy_own_draft(temp, "tpl");
    // Opening a named pipe for reading waits for a writer, so a copy that read it as a file would
    // hang rather than fail.
    ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0600), 0);
    try {
        DraftCloner::clone(source, temp / "out");
        ADD_FAILURE();
    } catch (const CloneError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Clone failed: ", 0), 0u) << e.what();
    }
}

TEST(ProjectCloner, ACloneOfAReadOnlyDraftCanBeRewritten) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    TempFolder temp;
    const fs::path source = test::capcut_fixtures_dir() / "win811-timelines";
    // The shared fixtures are read-only.
    const fs::path target = DraftCloner::clone(source, temp / "export");
    DraftAnalyzer a(target);
    a.draft()["duration"] = 1;
    // The save only succeeds if the clone's draft can be written despite its read-only source.
    EXPECT_NO_THROW(a.save());
    // A file the analyzer does not rewrite must keep the source's bytes.
    EXPECT_EQ(test::read_file(source / "template.tmp"), test::read_file(target / "template.tmp"));
}

std::map<std::string, std::string> zip_contents(const fs::path& archive_path) {
    std::map<std::string, std::string> out;
    int code = 0;
    zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &code);
    EXPECT_TRUE(archive) << code;
    // Returning an empty map when the archive will not open makes the comparison fail instead of
    // crashing.
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // Every non-empty entry must be deflated; empty entries are exempt.
        if (st.size > 0) {
            EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        }
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        out[st.name] = bytes;
    }
    zip_close(archive);
    return out;
}

TEST(ProjectCloner, BacksUpEveryFileUnderItsRelativePath) {
    TempFolder temp;
    const fs::path source = unusual_template(temp);
    // The nested backup folder does not exist yet, so backup must create it.
    const fs::path archive = DraftCloner::backup(source, temp / "backups" / "nested");
    EXPECT_TRUE(
        std::regex_match(archive.filename().string(), std::regex(R"(template_\d{8}_\d{6}\.zip)")));
    EXPECT_EQ(archive.parent_path(), temp / "backups" / "nested");
    std::map<std::string, std::string> expected;
    // is_directory follows links, so the link to a folder is left out while the link to a file is
    // expected; the lock file is also expected, so a backup keeps what a clone drops.
    for (const auto& entry : fs::recursive_directory_iterator(source))
        if (!entry.is_directory())
            expected[entry.path().lexically_relative(source).generic_string()] =
                test::read_file(entry.path());
    EXPECT_TRUE(expected.count("meta_link.json"));  // a file link is stored with its content
    EXPECT_TRUE(zip_contents(archive) == expected);
}

TEST(ProjectCloner, BackupFailuresAreReported) {
    TempFolder temp;
    const fs::path source = test::copy_own_draft(temp, "tpl");
    // A plain file where a folder must go makes creating the backup folder fail with
    // fs::filesystem_error, not CloneError.
    test::write_file(temp / "blocked", "a file where the backup folder should be");
    EXPECT_THROW(DraftCloner::backup(source, temp / "blocked" / "b"), fs::filesystem_error);
    // A link to a missing target cannot be read, so the backup must fail with a CloneError.
    fs::create_symlink("nowhere", source / "dangling");
    try {
        DraftCloner::backup(source, temp / "backups");
        ADD_FAILURE();
    } catch (const CloneError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Backup failed: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace vf
