#include "platform/atomic_replace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <system_error>

#include "platform_test_support.h"

namespace vf::platform {
namespace {
namespace fs = std::filesystem;
using test::entry_names;
using test::read_bytes;
using test::ScratchFolder;
using test::write_bytes;

TEST(ReplaceFile, CreatesAndReplacesLeavingNoTemporaryFile) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "project.json";
    replace_file(target, "first");
    EXPECT_EQ(read_bytes(target), "first");
    replace_file(target, std::string(200000, 'x'));
    EXPECT_EQ(read_bytes(target), std::string(200000, 'x'));
    replace_file(target, "");
    EXPECT_EQ(read_bytes(target), "");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"project.json"});
}

// Pieces land in order; a producer that fails part way leaves the old file and no
// temporary one.
TEST(ReplaceFile, BytesMadeInPieces) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "project.json";
    replace_file_with(target, [](const ByteSink& write) {
        for (const char* piece : {"one ", "", "two ", "three"}) write(piece);
    });
    EXPECT_EQ(read_bytes(target), "one two three");
    EXPECT_THROW(replace_file_with(target,
                                   [](const ByteSink& write) {
                                       write("partial");
                                       throw std::runtime_error("cannot make the rest");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(read_bytes(target), "one two three");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"project.json"});
}

TEST(ReplaceFile, NonAsciiNamesSurvive) {
    ScratchFolder dir;
    const fs::path target = dir.path() / fs::path(u8"Çalışma ğüş.json");
    replace_file(target, "x");
    EXPECT_EQ(read_bytes(target), "x");
}

// A reader holding the old file keeps reading the old content. Windows may refuse the
// replacement while the file is open; then the refusal must be clean: the old file
// intact and no temporary file left.
TEST(ReplaceFile, ReaderHoldingTheOldFile) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "held.json";
    const std::string old_content(100000, 'o');
    write_bytes(target, old_content);
    std::ifstream reader(target, std::ios::binary);
    ASSERT_TRUE(reader);
    char first[10];
    reader.read(first, sizeof first);

    bool replaced = true;
    try {
        replace_file(target, "new");
    } catch (const ReplaceError& e) {
        replaced = false;
        std::cerr << "replacement refused while the file is open: " << e.what() << "\n";
    }
#ifndef _WIN32
    EXPECT_TRUE(replaced) << "POSIX renames over an open file";
#endif
    std::string rest((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(first, sizeof first) + rest, old_content);
    reader.close();
    EXPECT_EQ(read_bytes(target), replaced ? "new" : old_content);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"held.json"});
}

// Read-only targets are replaced and stay read-only (see replace_file), on every system.
TEST(ReplaceFile, ReadOnlyTargetIsReplacedAndStaysReadOnly) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "locked.json";
    write_bytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    replace_file(target, "new");
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"locked.json"});
}

TEST(ReplaceFile, ExplicitModeAppliesToTheNewFile) {
    ScratchFolder dir;
    const fs::path target = dir.path() / "script";
    ReplaceOptions options;
    options.mode = 0400;
    replace_file(target, "x", options);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read);
#endif
}

TEST(ReplaceFile, MissingFolderIsAClearErrorAndCreatesNothing) {
    ScratchFolder dir;
    const fs::path missing = dir.path() / "no such folder";
    try {
        replace_file(missing / "x.json", "x");
        FAIL() << "expected an error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create temporary file in"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("no such folder"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(entry_names(dir.path()).empty());
}

TEST(ReplaceFile, TargetThatIsAFolderFailsCleanly) {
    ScratchFolder dir;
    fs::create_directory(dir.path() / "taken");
    write_bytes(dir.path() / "taken" / "inside", "keep");
    EXPECT_THROW(replace_file(dir.path() / "taken", "x"), ReplaceError);
    EXPECT_EQ(read_bytes(dir.path() / "taken" / "inside"), "keep");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"taken"});
}

// A write that runs out of room: a 64 KiB tmpfs where the machine allows mounting one.
TEST(ReplaceFile, FullDiskKeepsTheOldFile) {
    ScratchFolder dir;
    const fs::path mount_point = dir.path() / "small";
    fs::create_directory(mount_point);
    if (auto why_not = test::mount_small_tmpfs(mount_point, 64)) GTEST_SKIP() << *why_not;
    struct Unmount {
        fs::path at;
        ~Unmount() { test::unmount_folder(at); }
    } unmount{mount_point};

    const fs::path target = mount_point / "project.json";
    write_bytes(target, "old content");
    try {
        replace_file(target, std::string(256 * 1024, 'n'));
        FAIL() << "expected the disk to be full";
    } catch (const ReplaceError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_bytes(target), "old content");
    EXPECT_EQ(entry_names(mount_point), std::vector<std::string>{"project.json"});
}

}  // namespace
}  // namespace vf::platform
