#include "models/statistics.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "images/image_discovery.h"
#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

Scene scene(int number, const std::string& image) {
    Scene s;
    s.number = number;
    s.text = "text";
    s.image = image;
    return s;
}

MatchResult match(int subtitle, std::optional<int> scene_number, double score, bool matched,
                  bool manual = false) {
    MatchResult m;
    m.subtitle_index = subtitle;
    m.scene_number = scene_number;
    m.score = score;
    m.matched = matched;
    m.manual = manual;
    return m;
}

Clip clip(int scene_number, const std::string& image) {
    Clip c;
    c.scene = scene_number;
    c.image = image;
    return c;
}

TEST(Statistics, EmptyProjectIsAllZero) {
    const Project project;
    EXPECT_EQ(Statistics::compute(project), Statistics{});
}

TEST(Statistics, CountsScenesAndMatches) {
    Project project;
    project.scenes = {scene(4, ""), scene(4, ""), scene(5, "")};
    project.subtitles.resize(6);
    project.matches = {
        match(1, 4, 80.0, true),         match(2, 4, 90.5, true),
        match(3, 5, 10.0, false),        match(4, std::nullopt, 99.0, true),
        match(5, 9, 100.0, false, true),
    };
    project.audio_duration = 12.5;
    project.timeline.duration = 13.0;
    const Statistics stats = Statistics::compute(project);
    EXPECT_EQ(stats.scene_count, 3);
    EXPECT_EQ(stats.subtitle_count, 6);
    // Scene numbers 4 and 9 have a matched or manual match; scene 5 only an unmatched one.
    EXPECT_EQ(stats.matched_scenes, 2);
    EXPECT_EQ(stats.unmatched_scenes, 1);
    EXPECT_DOUBLE_EQ(stats.average_score, 90.17);  // (80 + 90.5 + 100) / 3
    EXPECT_DOUBLE_EQ(stats.audio_duration, 12.5);
    EXPECT_DOUBLE_EQ(stats.timeline_duration, 13.0);

    // More matched numbers than scenes never gives a negative count.
    project.scenes = {scene(4, "")};
    EXPECT_EQ(Statistics::compute(project).unmatched_scenes, 0);
}

TEST(Statistics, ImagesUsedUnusedAndMissing) {
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    for (const char* name : {"01.png", "2.jpg", "intro.jpg", "Zeta.png"}) {
        test::write_file(root / name, "x");
    }
    Project project;
    project.images = scan_images(root.string());
    project.scenes = {scene(1, "1.jpg"), scene(2, "2.jpg"), scene(7, "7.jpg"), scene(8, "7.jpg"),
                      scene(9, "")};
    // 1.jpg resolves to 01.png by number; the missing 9.jpg still counts as used.
    project.timeline.clips = {clip(1, "1.jpg"), clip(2, "2.jpg"), clip(1, "1.jpg"),
                              clip(9, "9.jpg"), clip(3, "")};
    const Statistics stats = Statistics::compute(project);
    EXPECT_EQ(stats.images_used, 3);
    EXPECT_EQ(stats.unused_image_names, (std::vector<std::string>{"Zeta.png", "intro.jpg"}));
    EXPECT_EQ(stats.images_unused, 2);
    EXPECT_EQ(stats.missing_image_names, std::vector<std::string>{"7.jpg"});
    EXPECT_EQ(stats.images_missing, 1);

    // Once resolved, names keep their answers without touching the disk again.
    fs::remove_all(root);
    EXPECT_EQ(Statistics::compute(project), stats);
}

}  // namespace
}  // namespace vf
