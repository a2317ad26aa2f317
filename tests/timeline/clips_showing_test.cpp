#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "timeline/timeline_status.h"

namespace vf {
namespace {

// Timelines with gaps, overlaps and cuts, subtitles mostly in time order with some out of
// it, far jumps, and times exactly at cuts: every row gets what the one-row lookup gives.
TEST(ClipsShowing, EveryRowGetsTheClipTheOneRowLookupGives) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> length(0.5, 4.0);
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<Clip> clips;
        double t = 0.0;
        for (int k = 0; k < 60; ++k) {
            Clip c;
            c.start = t + (rng() % 4 == 0 ? length(rng) : 0.0) - (rng() % 7 == 0 ? 0.5 : 0.0);
            c.end = c.start + length(rng);
            c.image = std::to_string(k) + ".png";
            t = c.end;
            clips.push_back(c);
        }
        std::stable_sort(clips.begin(), clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start < b.start; });
        std::vector<Subtitle> subtitles;
        for (int i = 0; i < 150; ++i) {
            double start = i * t / 150.0;
            if (i % 11 == 0) start = static_cast<double>(rng() % 1000) / 1000.0 * (t + 5.0);
            if (i % 13 == 0) start = clips[rng() % clips.size()].start;  // at a cut
            const double end = start + (i % 5 == 0 ? 0.0 : length(rng));
            subtitles.push_back({i, start, end, "", ""});
        }
        const std::vector<const Clip*> shown = clips_showing(clips, subtitles);
        ASSERT_EQ(shown.size(), subtitles.size());
        for (size_t i = 0; i < subtitles.size(); ++i)
            ASSERT_EQ(shown[i], clip_showing(clips, subtitles[i]))
                << "trial " << trial << " row " << i;
    }
    EXPECT_TRUE(clips_showing({}, {{0, 1.0, 2.0, "", ""}}).front() == nullptr);
}

}  // namespace
}  // namespace vf
