// Timeline conversion: seconds to exact microseconds and the findings that stop an export.
#include <gtest/gtest.h>

#include "capcut/timeline_converter.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// Scene defaults to 1, so every case that names no scene uses scene 1.
Clip clip(const std::string& image, double start, double end, int scene = 1) {
    Clip c;
    c.image = image;
    c.start = start;
    c.end = end;
    c.scene = scene;
    return c;
}

class TimelineConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three registered images whose files exist. "gone.png" is never registered, which is what
        // makes the TL_IMAGE case fail.
        for (const char* name : {"1.png", "2.png", "3.png"}) {
            write_file(temp_ / name, "x");
            project_.images[name] = (temp_ / name).string();
        }
    }
    TempFolder temp_;
    Project project_;
};

TEST_F(TimelineConverterTest, ConvertsEachEdgeOnItsOwnSoTouchingClipsTouchExactly) {
    // 0.1 + 0.2 is not 0.3 in binary; the shared edge must still be one microsecond value.
    project_.timeline.clips = {clip("2.png", 2.0, 5.0, 2), clip("1.png", 0.0, 2.0, 1),
                               clip("3.png", 5.0, 5.0 + 1.0 / 3.0, 3)};
    // The clips are passed out of order, but the specs come back sorted by start.
    const auto [specs, report] = TimelineConverter().convert(project_);
    EXPECT_TRUE(report.issues.empty()) << report.summary();
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0], (ClipSpec{"1.png", project_.images["1.png"], 0, 2000000, 1}));
    EXPECT_EQ(specs[1], (ClipSpec{"2.png", project_.images["2.png"], 2000000, 3000000, 2}));
    EXPECT_EQ(specs[2].start_us, 5000000);
    // The end at 5 + 1/3 s becomes 5333333 on its own, and 5333333 - 5000000 gives 333333. A clip
    // starting at that end would therefore line up to the microsecond.
    EXPECT_EQ(specs[2].duration_us, 333333);
    EXPECT_EQ(report.subject, "Timeline");
}

TEST_F(TimelineConverterTest, FindingsForBadClips) {
    struct Case {
        std::vector<Clip> clips;
        std::string code;
        std::string message;
        size_t specs;
    };
    // Clips that cannot be placed (missing image, non-positive duration) are left out of the
    // specs, while an overlap or a gap keeps both clips. The gap of 1.25 - 1.0 s is shown as
    // 0.250s, and times are written as h:mm:ss.mmm.
    const std::vector<Case> cases = {
        {{}, "TL_EMPTY", "The timeline has no clips. Build the timeline first.", 0},
        {{clip("1.png", 0, 1), clip("gone.png", 1, 2, 4)},
         "TL_IMAGE",
         "Image file not found for clip 'gone.png' (scene 4, at 0:00:01.000)",
         1},
        {{clip("1.png", 0, 1), clip("2.png", 1.5, 1.25)},
         "TL_DURATION",
         "Clip '2.png' has non-positive duration at 0:00:01.500",
         1},
        {{clip("1.png", 0, 1.5), clip("2.png", 1.25, 2)},
         "TL_OVERLAP",
         "Clips overlap: '1.png' ends at 0:00:01.500 but '2.png' starts at 0:00:01.250",
         2},
        {{clip("1.png", 0, 1), clip("2.png", 1.25, 2)},
         "TL_GAP",
         "Gap of 0.250s before '2.png'",
         2},
    };
    for (const Case& c : cases) {
        project_.timeline.clips = c.clips;
        const auto [specs, report] = TimelineConverter().convert(project_);
        ASSERT_EQ(report.issues.size(), 1u) << c.code << ": " << report.summary();
        EXPECT_EQ(report.issues[0].code, c.code);
        EXPECT_EQ(report.issues[0].message, c.message);
        // The gap is the only finding here that leaves the report ok; each of the other codes
        // stops the export.
        EXPECT_EQ(report.ok(), c.code == "TL_GAP") << c.code;
        EXPECT_EQ(specs.size(), c.specs) << c.code;
    }
}

TEST_F(TimelineConverterTest, EqualStartsKeepTheModelOrderAndTheSkippedClipIsNotPaired) {
    // The clip ending before it starts is left out; its neighbours then touch.
    project_.timeline.clips = {clip("1.png", 0, 1), clip("3.png", 1, 0.5), clip("2.png", 1, 2)};
    const auto [specs, report] = TimelineConverter().convert(project_);
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[1].image_name, "2.png");
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].code, "TL_DURATION");
}

}  // namespace
}  // namespace vf::test
