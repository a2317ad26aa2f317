#include "models/statistics_tracker.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

#include "images/image_discovery.h"
#include "models/exact_sum.h"
#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Three files; "1.jpg" and "01.png" both name the first one (a lookup by number).
struct PictureProject {
    QTemporaryDir dir;
    Project project;
    StatisticsTracker tracker;

    PictureProject() {
        const fs::path root(dir.path().toStdString());
        for (const char* name : {"01.png", "2.png", "intro.png"})
            test::write_file(root / name, "x");
        project.images = scan_images(root.string());
        for (int n : {1, 2, 3}) {
            Scene s;
            s.number = n;
            s.image = std::to_string(n) + ".png";
            project.scenes.push_back(s);
        }
        for (int i = 0; i < 4; ++i) {
            MatchResult m;
            m.subtitle_index = i;
            m.scene_number = i % 2 + 1;
            m.score = 70.0 + i * 0.1;
            m.matched = i != 3;
            project.matches.push_back(m);
        }
        project.timeline.clips = {clip("1.jpg"), clip("2.png")};
        tracker.reset(&project);
    }
    static Clip clip(const std::string& image) {
        Clip c;
        c.image = image;
        return c;
    }
    ::testing::AssertionResult agrees() const {
        const Statistics kept = tracker.current();
        const Statistics full = Statistics::compute(project);
        if (kept == full) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "kept: used " << kept.images_used << " unused " << kept.images_unused
               << " matched " << kept.matched_scenes << " average " << kept.average_score
               << "; full: used " << full.images_used << " unused " << full.images_unused
               << " matched " << full.matched_scenes << " average " << full.average_score;
    }
};

// Each step changes the clip list as the timeline model would and reports it.
TEST(StatisticsTracker, FollowsClipPicturesStepByStep) {
    PictureProject p;
    ASSERT_TRUE(p.agrees());
    auto& clips = p.project.timeline.clips;
    struct Step {
        const char* what;
        std::function<void()> change;
        int used, unused;
    };
    const std::vector<Step> steps = {
        // A second name for the shown file adds a name, not a file.
        {"insert 01.png", [&] { clips.push_back(PictureProject::clip("01.png")); }, 3, 1},
        {"first clip to intro", [&] { clips[0].image = "intro.png"; }, 3, 0},
        {"remove 01.png", [&] { clips.pop_back(); }, 2, 1},
        {"missing picture", [&] { clips.push_back(PictureProject::clip("9.png")); }, 3, 1},
        {"clear a picture", [&] { clips[1].image.clear(); }, 2, 2},
        {"same name twice", [&] { clips.push_back(PictureProject::clip("intro.png")); }, 2, 2},
        {"remove one of the two", [&] { clips.erase(clips.begin()); }, 2, 2},
    };
    for (const Step& step : steps) {
        const std::vector<Clip> before = clips;
        step.change();
        // Report the difference the way the model does: one clip left, one arrived.
        if (before.size() < clips.size()) p.tracker.clip_image_changed("", clips.back().image);
        if (before.size() > clips.size()) {
            const auto gone = std::find_if(before.begin(), before.end(), [&](const Clip& c) {
                return std::none_of(clips.begin(), clips.end(),
                                    [&](const Clip& k) { return k.id == c.id; });
            });
            p.tracker.clip_image_changed(gone->image, "");
        }
        if (before.size() == clips.size())
            for (size_t i = 0; i < clips.size(); ++i)
                p.tracker.clip_image_changed(before[i].image, clips[i].image);
        EXPECT_TRUE(p.agrees()) << step.what;
        EXPECT_EQ(p.tracker.current().images_used, step.used) << step.what;
        EXPECT_EQ(p.tracker.current().images_unused, step.unused) << step.what;
    }
}

TEST(StatisticsTracker, FollowsMatchRecordsInPlace) {
    PictureProject p;
    EXPECT_EQ(p.tracker.current().matched_scenes, 2);
    auto& m = p.project.matches;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"unmatched becomes manual", [&] { m[3].manual = true; }},
        {"moves to scene 3", [&] { m[1].scene_number = 3; }},
        {"last of scene 1 leaves", [&] { m[0].matched = m[2].matched = false; }},
        {"loses its scene", [&] { m[1].scene_number.reset(); }},
        {"new score", [&] { m[3].score = 12.345; }},
    };
    for (const auto& [what, change] : steps) {
        change();
        for (const MatchResult& record : m) p.tracker.match_changed(record.subtitle_index);
        EXPECT_TRUE(p.agrees()) << what;
    }
    // A record added behind the tracker's back is found by the next report.
    m.push_back(m[3]);
    p.tracker.match_changed(m[3].subtitle_index);
    EXPECT_TRUE(p.agrees());
}

TEST(StatisticsTracker, WholesaleChangesAreCountedAgain) {
    PictureProject p;
    p.project.images.erase("intro.png");
    p.project.scenes.pop_back();
    p.tracker.reset(&p.project);
    EXPECT_TRUE(p.agrees());
    p.project.timeline.clips.clear();
    p.tracker.recount_clips();
    EXPECT_TRUE(p.agrees());
    p.project.matches.clear();
    p.tracker.recount_matches();
    EXPECT_TRUE(p.agrees());
    p.tracker.reset(nullptr);
    EXPECT_EQ(p.tracker.current(), Statistics{});
}

// Adding and removing terms in any order gives the total of the terms left, so the
// average kept over many edits never drifts from a fresh count.
TEST(ExactSum, TotalIsIndependentOfOrderAndRemovals) {
    const std::vector<double> terms = {0.1, 73.33, 1e-3, 99.99, 0.2, 55.55, 0.3};
    ExactSum forward, backward, churned;
    for (double v : terms) forward.add(v);
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) backward.add(*it);
    for (int round = 0; round < 1000; ++round)
        for (double v : {33.37, 0.7, 12.01}) churned.add(v);
    for (double v : terms) churned.add(v);
    for (int round = 0; round < 1000; ++round)
        for (double v : {12.01, 33.37, 0.7}) churned.remove(v);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward, churned);
    EXPECT_NEAR(forward.value(), 229.471, 1e-9);
    ExactSum odd;
    odd.add(std::numeric_limits<double>::quiet_NaN());
    odd.add(std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.value(), 0.0);
}

}  // namespace
}  // namespace vf
