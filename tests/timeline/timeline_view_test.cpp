// The timeline editor's plain pieces: view mapping and zoom, visible ranges, hit testing,
// snapping, drag constraints and the status line.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUndoStack>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "timeline/clip_drag.h"
#include "timeline/timeline_hit_test.h"
#include "timeline/timeline_scale.h"
#include "timeline/timeline_snapping.h"
#include "timeline/timeline_status.h"
#include "timeline/visible_range.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::TimelineFixture;

TimelineScale scale_of(int width, double pps, double duration, double offset = 0.0) {
    TimelineScale s;
    s.set_width(width);
    s.set_duration(duration);
    s.set_zoom(pps);
    s.set_offset(offset);
    return s;
}

TEST(TimelineScaleTest, FreeFunctions) {
    struct StepCase {
        double pps, step;
    };
    for (const StepCase& c :
         {StepCase{80, 1}, StepCase{0.02, 3600}, StepCase{64, 1}, StepCase{63.9, 2},
          StepCase{640, 0.1}, StepCase{3000, 0.1}, StepCase{12.8, 5}, StepCase{0.004, 14400}})
        EXPECT_EQ(ruler_step(c.pps), c.step) << c.pps;
    EXPECT_EQ(max_scroll_offset(100, 40), 80);
    EXPECT_EQ(max_scroll_offset(10, 40), 0);
    EXPECT_EQ(clamp_pps(4000), MAX_PPS);
    EXPECT_EQ(clamp_pps(0.001), MIN_PPS);
    EXPECT_EQ(clamp_pps(std::nan("")), MIN_PPS);
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(120), 1.25);
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(-120), 0.8);
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(60), std::sqrt(1.25));
    EXPECT_EQ(TIMELINE_MIN_HEIGHT, 182);
    EXPECT_EQ(IMAGE_TRACK.top, 29);
    EXPECT_EQ(SUBTITLE_TRACK.top, 96);
    EXPECT_EQ(AUDIO_TRACK.top, 125);
}

TEST(TimelineScaleTest, FitZoomAndAnchoredZoom) {
    TimelineScale s;
    s.set_width(LABEL_W + 860);
    s.set_duration(10);
    EXPECT_DOUBLE_EQ(s.fit_pps(), 86);
    s.set_duration(0);  // counts as 1 s
    EXPECT_EQ(s.duration(), 1.0);
    EXPECT_DOUBLE_EQ(s.fit_pps(), 860);

    // The time under the anchor stays under it.
    s = scale_of(1000, 80, 600, 100);
    const double anchor = 300;
    const double before = s.x_to_time(anchor);
    EXPECT_TRUE(s.set_zoom(80 * 1.25, anchor));
    EXPECT_NEAR(s.x_to_time(anchor), before, 1e-9);
    EXPECT_FALSE(s.set_zoom(100.0, anchor));  // unchanged
    EXPECT_TRUE(s.set_zoom(5000));
    EXPECT_EQ(s.pps(), MAX_PPS);
    EXPECT_FALSE(s.set_zoom(5000));

    // Near the start the offset cannot go below 0: the anchor then drifts.
    s = scale_of(1000, 80, 600, 0);
    s.set_zoom(40, 900);
    EXPECT_EQ(s.offset(), 0);
}

TEST(TimelineScaleTest, OffsetClampAndFollow) {
    TimelineScale s = scale_of(LABEL_W + 800, 80, 60);  // 10 s visible
    EXPECT_DOUBLE_EQ(s.visible_seconds(), 10);
    EXPECT_FALSE(s.set_offset(-5));
    EXPECT_TRUE(s.set_offset(1000));
    EXPECT_DOUBLE_EQ(s.offset(), 55);  // the end may reach the middle of the view
    EXPECT_TRUE(s.set_duration(20));   // shrinking clamps the offset
    EXPECT_DOUBLE_EQ(s.offset(), 15);

    s = scale_of(LABEL_W + 800, 80, 600, 0);
    struct Case {
        double playhead;
        std::optional<double> offset;  // none: the view stays
    };
    for (const Case& c : {Case{9.6, std::nullopt}, Case{9.71, 8.71}, Case{200, 199}}) {
        TimelineScale v = s;
        EXPECT_EQ(v.follow(c.playhead), c.offset.has_value()) << c.playhead;
        EXPECT_NEAR(v.offset(), c.offset.value_or(0), 1e-9) << c.playhead;
    }
    s.set_offset(50);
    EXPECT_TRUE(s.follow(20));  // left of the view
    EXPECT_DOUBLE_EQ(s.offset(), 19);
}

TEST(TimelineScaleTest, WaveformColumns) {
    // 0.1 s of audio at 100 peaks per second.
    const std::vector<float> peaks{.05f, .15f, .25f, .35f, .45f, .05f, .15f, .25f, .35f, .45f};
    using V = std::vector<float>;
    // 50 px/s: two peaks per column; the sixth column lies past the audio.
    EXPECT_EQ(waveform_columns(peaks, 100, 0.0, 50, 6), (V{.15f, .35f, .45f, .25f, .45f, 0}));
    // 400 px/s: four columns repeat one peak.
    const V close = waveform_columns(peaks, 100, 0.0, 400, 9);
    EXPECT_EQ(close, (V{.05f, .05f, .05f, .05f, .15f, .15f, .15f, .15f, .25f}));
    // From an offset: column 0 starts at peak 3. The last column takes the peaks up to and
    // including the one at its right edge (7, 8 and 9).
    EXPECT_EQ(waveform_columns(peaks, 100, 0.03, 50, 3), (V{.45f, .15f, .45f}));
    EXPECT_EQ(waveform_columns(peaks, 100, 0.03, 50, 2), (V{.45f, .25f}));  // peaks 5 to 7
    // Four peaks per column; the last one stops at the last peak.
    EXPECT_EQ(waveform_columns(peaks, 100, 0.0, 25, 3), (V{.35f, .45f, .45f}));
    EXPECT_EQ(waveform_columns(peaks, 100, 0.0, 40, 1), (V{.25f}));  // peaks 0 to 2
    EXPECT_EQ(waveform_columns({}, 100, 0, 50, 3), (V{0, 0, 0}));
    EXPECT_EQ(waveform_columns(peaks, 100, 0, 0, 2), (V{0, 0}));
    EXPECT_TRUE(waveform_columns(peaks, 100, 0, 50, 0).empty());
}

TEST(VisibleRangeTest, RangesAndCache) {
    const std::vector<double> starts{0, 10, 20, 30, 40};
    struct Case {
        double offset, visible;
        IndexRange range;
    };
    for (const Case& c : {Case{15, 10, {1, 4}}, Case{0, 5, {0, 2}}, Case{10, 10, {1, 3}},
                          Case{100, 10, {4, 5}}, Case{-50, 10, {0, 1}}})
        EXPECT_EQ(visible_range(starts, c.offset, c.visible), c.range) << c.offset;
    EXPECT_TRUE(visible_range({}, 0, 10).empty());

    std::vector<Clip> clips{make_clip(0, 10, "a"), make_clip(10, 20, "b"), make_clip(20, 30, "c")};
    ClipRangeCache cache;
    EXPECT_EQ(cache.range(clips, 12, 80, 900, 5), (IndexRange{1, 3}));
    clips.push_back(make_clip(30, 40, "d"));  // another length: rebuilt without asking
    EXPECT_EQ(cache.range(clips, 25, 80, 900, 10), (IndexRange{2, 4}));
    clips[3].start = 50;  // same list and length: only a drop tells
    cache.drop();
    EXPECT_EQ(cache.starts(clips).back(), 50);
}

TEST(HitTestTest, ClipsAndEdges) {
    const std::vector<Clip> clips{make_clip(0, 1, "a"), make_clip(1, 2, "b"), make_clip(3, 4, "c")};
    const TimelineScale s = scale_of(1000, 100, 10);  // x = 86 + 100 t
    const IndexRange all{0, clips.size()};
    struct Case {
        double x, y;
        int index;
        ClipZone zone;
    };
    const double mid_y = IMAGE_TRACK.top + 30;
    const Case cases[] = {
        {136, mid_y, 0, ClipZone::Body},
        {136, IMAGE_TRACK.top, 0, ClipZone::Body},       // top edge included
        {136, IMAGE_TRACK.bottom(), 0, ClipZone::Body},  // bottom edge included
        {136, IMAGE_TRACK.top - 1, -1, ClipZone::None},
        {136, SUBTITLE_TRACK.top + 5, -1, ClipZone::None},
        {186, mid_y, 0, ClipZone::RightEdge},  // the cut: the earlier clip wins
        {391, mid_y, 2, ClipZone::LeftEdge},   // 5 px inside c
        {393, mid_y, 2, ClipZone::LeftEdge},   // 7 px: still the edge
        {394, mid_y, 2, ClipZone::Body},
        {480, mid_y, 2, ClipZone::RightEdge},
        {336, mid_y, -1, ClipZone::None},  // the gap
    };
    for (const Case& c : cases) {
        const ClipHit hit = hit_clip(clips, all, s, c.x, c.y);
        EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
        EXPECT_EQ(hit.zone, c.zone) << c.x << "," << c.y;
    }
    // Only the range is looked at.
    EXPECT_FALSE(hit_clip(clips, IndexRange{1, 3}, s, 136, mid_y));
}

TEST(SnappingTest, MagnetsFramesAndTolerance) {
    // 80 px/s: the 8 px tolerance is 0.1 s.
    const std::vector<Clip> clips{make_clip(0, 2, "a"), make_clip(2, 4.5, "b"),
                                  make_clip(6, 8, "c")};
    const std::vector<double> subtitle_starts{1.0, 5.23, 7.0};
    const std::vector<double> subtitle_ends{1.5, 5.8, 7.5};
    SnapContext ctx;
    ctx.pps = 80;
    ctx.clips = &clips;
    ctx.clip_range = {0, clips.size()};
    ctx.subtitle_starts = &subtitle_starts;
    ctx.subtitle_ends = &subtitle_ends;
    ctx.subtitle_range = {0, subtitle_starts.size()};
    ctx.playhead = 5.3;
    const std::string b = clips[1].id;
    struct Case {
        double seconds;
        double time;
        std::optional<double> magnet;
    };
    const Case cases[] = {
        {5.95, 6.0, 6.0},           // a clip's start
        {5.24, 5.23, 5.23},         // a subtitle start, not rounded to a frame
        {5.27, 5.3, 5.3},           // the playhead is nearer than the subtitle
        {5.6, 5.6, std::nullopt},   // nothing within 8 px: the nearest frame
        {5.61, 5.6, std::nullopt},  // frame 168.3 -> 168
        {2.05, 2.0, 2.0},           // a's end; b's own start is excluded anyway
        {-0.3, 0.0, std::nullopt},  // never below 0
        {-0.05, 0.0, 0.0},          // a's start within reach
        {6.95, 7.0, 7.0},           // a subtitle start
        {5.74, 5.8, 5.8},           // a subtitle end
        {1.45, 1.5, 1.5},           // a subtitle end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const SnapResult r = snap_time(c.seconds, ctx, {b});
        EXPECT_NEAR(r.time, c.time, 1e-9) << c.seconds;
        EXPECT_EQ(r.magnet.has_value(), c.magnet.has_value()) << c.seconds;
        if (r.magnet && c.magnet) {
            EXPECT_NEAR(*r.magnet, *c.magnet, 1e-9) << c.seconds;
        }
    }
    // The dragged clip's own edges never attract it.
    EXPECT_FALSE(snap_time(4.46, ctx, {b}).magnet.has_value());
    EXPECT_EQ(snap_time(4.46, ctx, {clips[0].id}).magnet, 4.5);
    const SnapResult own = snap_time(2.04, ctx, {clips[0].id});  // a excluded: b starts at 2.0
    EXPECT_EQ(own.magnet, 2.0);

    // Equal distances: the earlier candidate (a subtitle start before the playhead).
    const std::vector<double> tie_starts{5.25};
    SnapContext tie = ctx;
    tie.pps = 40;  // 0.2 s of tolerance
    tie.clips = nullptr;
    tie.subtitle_starts = &tie_starts;
    tie.subtitle_ends = nullptr;
    tie.subtitle_range = {0, 1};
    tie.playhead = 5.5;
    EXPECT_EQ(snap_time(5.375, tie, {b}).magnet, 5.25);
    tie.subtitle_range = {};  // outside the subtitle range it is no candidate
    EXPECT_EQ(snap_time(5.375, tie, {b}).magnet, 5.5);

    ctx.enabled = false;
    EXPECT_EQ(snap_time(4.47, ctx, {b}).time, 4.47);
    EXPECT_EQ(snap_time(-1, ctx, {b}).time, 0.0);
}

TEST(ClipDragTest, Constraints) {
    using M = ClipDragMode;
    const ClipTimes initial{10, 14};
    struct Case {
        M mode;
        double edge, low, high;
        ClipTimes result;
    };
    const Case cases[] = {
        {M::Move, 12, 8, 30, {12, 16}},
        {M::Move, 5, 8, 30, {8, 12}},    // stops at the previous clip's end
        {M::Move, 28, 8, 30, {26, 30}},  // stops where its end meets the next start
        {M::Move, 9, 8, 10, {8, 12}},    // no room: high below low counts as low
        {M::ResizeLeft, 7, 8, 30, {8, 14}},
        {M::ResizeLeft, 13.99, 8, 30, {13.9, 14}},   // keeps 0.1 s
        {M::ResizeLeft, 13, 13.97, 30, {13.9, 14}},  // the minimum wins over the neighbour
        {M::ResizeRight, 40, 8, 30, {10, 30}},
        {M::ResizeRight, 10.01, 8, 30, {10, 10.1}},
        {M::ResizeRight, 16, 8, 10.02, {10, 10.1}},
    };
    for (const Case& c : cases) {
        const ClipTimes r = constrain_clip_drag(c.mode, initial, c.edge, c.low, c.high);
        EXPECT_NEAR(r.start, c.result.start, 1e-9) << static_cast<int>(c.mode) << " " << c.edge;
        EXPECT_NEAR(r.end, c.result.end, 1e-9) << static_cast<int>(c.mode) << " " << c.edge;
    }
}

class ClipDragToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
    static SnapResult no_snap(double s, const std::vector<std::string>&) {
        return {std::max(0.0, s), {}};
    }
};

TEST_F(ClipDragToolTest, ReturningToTheStartPushesNothingAndGuideFollowsMagnet) {
    TimelineFixture f({make_clip(0, 2, "a"), make_clip(2, 4, "b"), make_clip(6, 8, "c")});
    const Clip b = f.model.clips()[1];
    ClipDragTool tool;
    tool.begin(ClipDragMode::Move, b, 3.0);
    ASSERT_TRUE(tool.step(f.model, 3.5, 20, no_snap));
    EXPECT_TRUE(tool.changed());
    EXPECT_EQ(f.model.clip_by_id(b.id)->start, 2.5);
    ASSERT_TRUE(tool.step(f.model, 3.0, 20, no_snap));
    EXPECT_FALSE(tool.changed());
    EXPECT_FALSE(tool.release(&f.model, &f.stack));
    EXPECT_EQ(f.stack.count(), 0);

    // A magnet that the neighbour overrides shows no guide.
    auto magnet_at_1 = [](double, const std::vector<std::string>&) { return SnapResult{1.0, 1.0}; };
    tool.begin(ClipDragMode::Move, *f.model.clip_by_id(b.id), 3.0);
    tool.step(f.model, 2.0, 20, magnet_at_1);
    EXPECT_EQ(f.model.clip_by_id(b.id)->start, 2.0);  // held by a's end
    EXPECT_FALSE(tool.guide().has_value());
    auto magnet_at_3 = [](double, const std::vector<std::string>&) { return SnapResult{3.0, 3.0}; };
    tool.step(f.model, 4.0, 20, magnet_at_3);
    EXPECT_EQ(tool.guide(), 3.0);
    EXPECT_TRUE(tool.cancel(&f.model));
    EXPECT_EQ(f.model.clip_by_id(b.id)->start, 2.0);
    EXPECT_FALSE(tool.guide().has_value());
    // Without an undo stack the clip stays where it was dragged, uncommitted.
    tool.begin(ClipDragMode::ResizeRight, *f.model.clip_by_id(b.id), 4.0);
    tool.step(f.model, 5.0, 20, no_snap);
    EXPECT_FALSE(tool.release(&f.model, nullptr));
    EXPECT_EQ(f.model.clip_by_id(b.id)->end, 5.0);
    // A clip that disappeared cannot be stepped.
    tool.begin(ClipDragMode::Move, *f.model.clip_by_id(b.id), 3.0);
    f.model.remove_clip(b.id);
    EXPECT_FALSE(tool.step(f.model, 4.0, 20, no_snap));
}

TEST_F(ClipDragToolTest, StatusLine) {
    TimelineFixture f({make_clip(0, 2, "01.png", 1), make_clip(2, 4, "02.png", 12)});
    const std::string long61(61, 'x');
    const std::string long60(60, 'y');
    const std::vector<Subtitle> subs{{1, 0.5, 1.5, "Hello there", ""},
                                     {2, 2.0, 3.0, long61, ""},
                                     {3, 3.0, 3.5, long60, ""},
                                     {4, 5.0, 6.0, "İşte böyle çalışır", ""}};
    const std::vector<double> starts{0.5, 2.0, 3.0, 5.0};
    struct Case {
        double seconds;
        QString line;
    };
    const QString open(QChar(0x201C)), close(QChar(0x201D));
    const Case cases[] = {
        {0.25, "0:00:00.250   Frame 8   Scene 1 (01.png)"},
        {4.5, "0:00:04.500   Frame 135"},
        {1.0, "0:00:01.000   Frame 30   Scene 1 (01.png)   " + open + "Hello there" + close},
        {2.5,
         "0:00:02.500   Frame 75   Scene 12 (02.png)   " + open + QString(57, 'x') + "..." + close},
        {3.2, "0:00:03.200   Frame 96   Scene 12 (02.png)   " + open + QString(60, 'y') + close},
        {3.5, "0:00:03.500   Frame 105   Scene 12 (02.png)"},  // the subtitle's end is outside
        {5.5,
         "0:00:05.500   Frame 165   " + open + QString::fromUtf8("İşte böyle çalışır") + close},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeline_status_line(c.seconds, 30, &f.model, subs, starts), c.line) << c.seconds;
    EXPECT_EQ(timeline_status_line(1.0, 30, nullptr, {}, {}), "0:00:01.000   Frame 30");
}

}  // namespace
}  // namespace vf
