#include "timeline/edit_guards.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

TEST(EditGuards, FrameDuration) {
    struct Case {
        std::optional<int> fps;
        double seconds;
    };
    for (const Case& c : {Case{std::nullopt, 1.0 / 30}, Case{0, 1.0 / 30}, Case{25, 0.04},
                          Case{60, 1.0 / 60}, Case{1, 1.0}, Case{-5, 1.0}}) {
        EXPECT_DOUBLE_EQ(frame_duration(c.fps), c.seconds) << (c.fps ? *c.fps : -999);
    }
}

TEST(EditGuards, SplitPoint) {
    struct Case {
        double time, host_start, host_end;
        std::optional<int> fps;
        std::optional<double> split;
    };
    const Case cases[] = {
        {10.03, 10.0, 10.06, 30, std::nullopt},     // keeps 0.05 and one frame: no room
        {10.01, 10.0, 12.0, 30, 10.05},             // too close to the start
        {11.99, 10.0, 12.0, 30, 12.0 - 1.0 / 30},   // too close to the end
        {11.0, 10.0, 12.0, 30, 11.0},               // inside: unchanged
        {10.01, 10.0, 12.0, 10, 10.1},              // a frame longer than 0.05
        {10.0, 10.0, 10.05 + 1.0 / 30, 30, 10.05},  // exactly enough room
        {5.0, 10.0, 8.0, 30, std::nullopt},         // reversed host
    };
    for (const Case& c : cases) {
        std::optional<double> got = split_point(c.time, c.host_start, c.host_end, c.fps);
        ASSERT_EQ(got.has_value(), c.split.has_value())
            << c.time << " in " << c.host_start << "-" << c.host_end;
        if (got) {
            EXPECT_NEAR(*got, *c.split, 1e-12) << c.time;
        }
    }
}

TEST(EditGuards, GapFits) {
    EXPECT_TRUE(gap_fits(10.0, 10.0 + 1.0 / 30, 30));
    EXPECT_FALSE(gap_fits(10.0, 10.03, 30));
    EXPECT_TRUE(gap_fits(10.0, 10.04, 25));
    EXPECT_FALSE(gap_fits(10.0, 10.039, 25));
    EXPECT_TRUE(gap_fits(0.0, 2.0, std::nullopt));
    EXPECT_FALSE(gap_fits(3.0, 2.0, 30));
}

class PickedImages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root_ = fs::path(tmp_.path().toStdString());
        scene_png_ = make("scenes/1.png", "scene");
        other_png_ = make("other/1.png", "other");
        images_["1.png"] = scene_png_;
        images_["2.png"] = make("scenes/2.png", "two");
    }
    std::string make(const std::string& rel, const std::string& bytes) {
        test::write_file(root_ / rel, bytes);
        return (root_ / rel).string();
    }

    QTemporaryDir tmp_;
    fs::path root_;
    std::string scene_png_, other_png_;
    std::map<std::string, std::string> images_;
};

TEST_F(PickedImages, SameNameDifferentFileGetsFreshKey) {
    EXPECT_EQ(register_picked_image(images_, other_png_), "1 (2).png");
    EXPECT_EQ(images_["1.png"], scene_png_);  // the scene's own file is never replaced
    EXPECT_EQ(images_["1 (2).png"], other_png_);
    EXPECT_EQ(register_picked_image(images_, other_png_), "1 (2).png");
    EXPECT_EQ(images_.size(), 3u);

    const std::string third = make("third/1.png", "third");
    EXPECT_EQ(register_picked_image(images_, third), "1 (3).png");
    EXPECT_EQ(images_.size(), 4u);
}

TEST_F(PickedImages, SameFileReusesItsKey) {
    // The scene folder's own file, named in a roundabout way.
    EXPECT_EQ(register_picked_image(images_, (root_ / "other/../scenes/1.png").string()), "1.png");
    EXPECT_EQ(images_.size(), 2u);
    EXPECT_EQ(images_["1.png"], scene_png_);

    // A link elsewhere whose name is taken by another entry: the key of the file it
    // leads to.
    fs::create_directories(root_ / "links");
    fs::create_symlink(root_ / "scenes/1.png", root_ / "links/2.png");
    EXPECT_EQ(register_picked_image(images_, (root_ / "links/2.png").string()), "1.png");
    EXPECT_EQ(images_["2.png"], (root_ / "scenes/2.png").string());
    // Under the file's own name: the entry keeps reaching the same file.
    fs::create_symlink(root_ / "scenes/1.png", root_ / "links/1.png");
    EXPECT_EQ(register_picked_image(images_, (root_ / "links/1.png").string()), "1.png");
    EXPECT_EQ(images_.size(), 2u);

    // A new name simply enters the map.
    const std::string fresh = make("other/9.png", "nine");
    EXPECT_EQ(register_picked_image(images_, fresh), "9.png");
    EXPECT_EQ(images_["9.png"], fresh);
}

TEST_F(PickedImages, FreshKeysSplitAtTheLastDot) {
    struct Case {
        const char* name;
        const char* key;
    };
    for (const Case& c : {Case{"photo.tar.gz", "photo.tar (2).gz"}, Case{".hidden", ".hidden (2)"},
                          Case{"noext", "noext (2)"}, Case{"..two.png", "..two (2).png"}}) {
        images_[c.name] = make(std::string("scenes/") + c.name, "a");
        const std::string other = make(std::string("other/") + c.name, "b");
        EXPECT_EQ(register_picked_image(images_, other), c.key) << c.name;
    }
}

TEST_F(PickedImages, SameFileDetection) {
    EXPECT_TRUE(same_file(scene_png_, (root_ / "scenes/./1.png").string()));
    EXPECT_FALSE(same_file(scene_png_, other_png_));
    fs::create_hard_link(root_ / "scenes/1.png", root_ / "other/hard.png");
    EXPECT_TRUE(same_file(scene_png_, (root_ / "other/hard.png").string()));
    EXPECT_FALSE(same_file(scene_png_, (root_ / "missing.png").string()));
    EXPECT_FALSE(same_file((root_ / "a.png").string(), (root_ / "b.png").string()));
    EXPECT_TRUE(same_file((root_ / "missing.png").string(), (root_ / "x/../missing.png").string()));
}

}  // namespace
}  // namespace vf
