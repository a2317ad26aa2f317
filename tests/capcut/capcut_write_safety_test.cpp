#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "capcut/draft_json.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// A template can carry a link under the temporary name a save writes through; the save
// must replace the link, not write into whatever it points at.
TEST(CapcutWriteSafety, SaveNeverFollowsLinkAtTemporaryName) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path outside = base / "outside.txt";
    test::write_file(outside, "precious");
    fs::create_directories(base / "draft");
    const fs::path doc = base / "draft" / "draft_info.json";
    test::write_file(doc, "{\"a\":1}");
    fs::create_symlink(outside, base / "draft" / "draft_info.json.tmp");

    save_draft_json(doc, Json::parse("{\"a\":2}"));
    EXPECT_EQ(test::read_file(outside), "precious");
    EXPECT_EQ(test::read_file(doc), "{\"a\":2}");
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "draft" / "draft_info.json.tmp")));
}

}  // namespace
}  // namespace vf
