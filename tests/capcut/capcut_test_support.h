#pragma once
// Draft folders for the CapCut tests: our own small draft (always present) and the
// real drafts CapCut saved, read from the shared folder and never copied into the
// repository.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vf::test {

inline fs::path capcut_fixtures_dir() {
    if (const char* env = std::getenv("VF_CAPCUT_FIXTURES"); env && *env) return fs::path(env);
    return shared_dir() / "fixtures" / "capcut";
}

// The fixture folders present, sorted by name; empty when the shared folder is absent.
inline std::vector<std::string> capcut_fixture_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(capcut_fixtures_dir(), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory()) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#define VF_REQUIRE_CAPCUT_FIXTURES()                                                \
    do {                                                                            \
        if (::vf::test::capcut_fixture_names().empty())                             \
            GTEST_SKIP() << "CapCut fixture drafts not found in "                   \
                         << ::vf::test::capcut_fixtures_dir()                       \
                         << " (set VF_CAPCUT_FIXTURES to the folder holding them)"; \
    } while (0)

// Copies a folder (links as links) and makes every copied file and folder writable,
// since the shared fixtures are read-only.
inline void copy_writable(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& entry : fs::recursive_directory_iterator(to))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

// A temporary folder that lives as long as the test.
class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }
    fs::path path() const { return fs::path(dir_.path().toStdString()); }
    fs::path operator/(const std::string& name) const { return path() / name; }

private:
    QTemporaryDir dir_;
};

// A writable copy of a fixture draft.
inline fs::path copy_fixture(const std::string& name, const TempFolder& temp) {
    const fs::path to = temp / name;
    copy_writable(capcut_fixtures_dir() / name, to);
    return to;
}

// A writable copy of our own draft with the media files its materials name.
inline fs::path copy_own_draft(const TempFolder& temp, const std::string& name = "draft") {
    const fs::path to = temp / name;
    copy_writable(data_dir() / "capcut_draft", to);
    for (const char* media : {"still.png", "second.png", "narration.wav"})
        write_file(to / "Resources" / "local" / media, "generated media placeholder");
    return to;
}

}  // namespace vf::test
