#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/file_access.h"
#include "platform/file_map.h"
#include "platform/file_open.h"
#include "platform/file_rename.h"
#include "platform/file_sync.h"
#include "platform/fresh_memory.h"
#include "platform/hidden_folder.h"
#include "platform/system_encoding.h"
#include "platform/utf8_path.h"
#include "platform_test_support.h"

namespace vf::platform {
namespace {
namespace fs = std::filesystem;
using test::read_bytes;
using test::ScratchFolder;
using test::write_bytes;

TEST(CreateNewFile, RefusesAnExistingName) {
    ScratchFolder dir;
    const fs::path path = dir.path() / "new.tmp";
    std::FILE* f = create_new_file(path);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("abc", 1, 3, f), 3u);
    EXPECT_TRUE(flush_to_disk(f));
    std::fclose(f);
    EXPECT_EQ(read_bytes(path), "abc");

    errno = 0;
    EXPECT_EQ(create_new_file(path), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_bytes(path), "abc");
}

#ifndef _WIN32
TEST(CreateNewFile, NeverFollowsALink) {
    ScratchFolder dir;
    write_bytes(dir.path() / "victim", "keep");
    fs::create_symlink(dir.path() / "victim", dir.path() / "link");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    EXPECT_EQ(create_new_file(dir.path() / "link"), nullptr);
    EXPECT_EQ(create_new_file(dir.path() / "dangling"), nullptr);
    EXPECT_EQ(read_bytes(dir.path() / "victim"), "keep");
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}
#endif

TEST(OpenFile, ReadsNonAsciiPathsAndReportsMissingFiles) {
    ScratchFolder dir;
    const fs::path path = dir.path() / utf8_path(
                                           "\xC5\x9F"
                                           "ark\xC4\xB1.txt");  // şarkı
    write_bytes(path, "la");
    std::FILE* f = open_file(path, "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 2u);
    std::fclose(f);
    EXPECT_EQ(utf8_text(path.filename()),
              "\xC5\x9F"
              "ark\xC4\xB1.txt");

    errno = 0;
    EXPECT_EQ(open_file(dir.path() / "missing", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

// The bytes seen in place are the file's, and a mapping outlives its file being replaced;
// what cannot be mapped says so rather than failing.
TEST(MappedFile, SeesTheBytesOrSaysItCannot) {
    ScratchFolder dir;
    const fs::path path = dir.path() / utf8_path(
                                           "\xC5\x9F"
                                           "ark\xC4\xB1.json");  // şarkı
    const std::string bytes = std::string("{\"a\": \"\0b\"}") + std::string(70000, 'x');
    write_bytes(path, bytes);
    write_bytes(dir.path() / "new.json", "{}");
    {
        const MappedFile mapped(path);
        ASSERT_TRUE(mapped.mapped());
#ifdef _WIN32
        // Windows refuses to replace a mapped file: a save meeting a load fails cleanly
        // and leaves the file as it was.
        std::error_code refused;
        fs::rename(dir.path() / "new.json", path, refused);
        EXPECT_TRUE(refused);
#else
        fs::rename(dir.path() / "new.json", path);
#endif
        EXPECT_EQ(mapped.bytes(), bytes);
    }
    write_bytes(dir.path() / "empty.json", "");
    for (const fs::path& unmappable :
         {dir.path() / "missing", dir.path() / "empty.json", dir.path()})
        EXPECT_FALSE(MappedFile(unmappable).mapped()) << unmappable;
}

// Mapping memory in ahead must leave what it holds as it was, also across large pages.
TEST(FreshMemory, PreparingKeepsTheContents) {
    std::vector<unsigned char> bytes(5u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    prepare_for_filling(bytes.data() + 3, bytes.size() - 5);
    prepare_for_filling(nullptr, 0);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        changed += bytes[i] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(changed, 0u);
}

TEST(RenameNoReplace, MovesIntoAFreeNameAndNeverOverwrites) {
    ScratchFolder dir;
    fs::create_directory(dir.path() / ".work");
    write_bytes(dir.path() / ".work" / "a", "1");
    rename_no_replace(dir.path() / ".work", dir.path() / "final");
    EXPECT_EQ(read_bytes(dir.path() / "final" / "a"), "1");

    fs::create_directory(dir.path() / ".again");
    EXPECT_THROW(rename_no_replace(dir.path() / ".again", dir.path() / "final"),
                 fs::filesystem_error);
    EXPECT_TRUE(fs::exists(dir.path() / ".again"));
    EXPECT_EQ(read_bytes(dir.path() / "final" / "a"), "1");
}

TEST(HiddenFolder, DotNamesEverywhereAndTheAttributeOnWindows) {
    ScratchFolder dir;
    const fs::path work = dir.path() / ".draft.partial-0123abcd";
    fs::create_directory(work);
    EXPECT_TRUE(set_hidden(work, true));
    EXPECT_TRUE(is_hidden(work));
#ifdef _WIN32
    // The attribute, set and cleared on a name without a dot. (Wine also reports dot
    // names as hidden, so the dotted folder cannot show the clearing there.)
    const fs::path plain = dir.path() / "plain";
    fs::create_directory(plain);
    EXPECT_FALSE(is_hidden(plain));
    EXPECT_TRUE(set_hidden(plain, true));
    EXPECT_TRUE(is_hidden(plain));
    EXPECT_TRUE(set_hidden(plain, false));
    EXPECT_FALSE(is_hidden(plain));
#else
    EXPECT_TRUE(set_hidden(work, false));
    EXPECT_TRUE(is_hidden(work));  // the name hides it
    EXPECT_FALSE(is_hidden(dir.path() / "plain"));
#endif
    EXPECT_FALSE(set_hidden(dir.path() / "missing", true));
}

TEST(FileSync, SyncsExistingFilesAndFolders) {
    ScratchFolder dir;
    write_bytes(dir.path() / "f", "x");
    EXPECT_TRUE(sync_file(dir.path() / "f"));
    EXPECT_TRUE(sync_directory(dir.path()));
    EXPECT_FALSE(sync_file(dir.path() / "missing"));
}

TEST(FileAccess, CopiesTimesAndAnswersWritability) {
    ScratchFolder dir;
    write_bytes(dir.path() / "from", "a");
    write_bytes(dir.path() / "to", "b");
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir.path() / "from", old_time);
    const FileTimes times = file_times(dir.path() / "from");
    set_file_times(dir.path() / "to", times);
    EXPECT_EQ(fs::last_write_time(dir.path() / "to"), fs::last_write_time(dir.path() / "from"));
    const FileTimes copied = file_times(dir.path() / "to");
    EXPECT_EQ(copied.modify_s, times.modify_s);
    EXPECT_EQ(copied.access_s, times.access_s);
    EXPECT_THROW(file_times(dir.path() / "missing"), fs::filesystem_error);
    EXPECT_THROW(set_file_times(dir.path() / "missing", times), fs::filesystem_error);
    EXPECT_TRUE(is_writable(dir.path() / "to"));
    EXPECT_FALSE(is_writable(dir.path() / "missing"));
}

TEST(SystemEncoding, NamesAnEncoding) {
    const std::string name = system_encoding();
    EXPECT_FALSE(name.empty());
#ifdef _WIN32
    EXPECT_TRUE(name == "UTF-8" || name.rfind("windows-", 0) == 0 || name.rfind("cp", 0) == 0)
        << name;
#endif
}

}  // namespace
}  // namespace vf::platform
