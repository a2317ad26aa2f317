/*
 * Checks the time formatting and frame conversion functions against fixed tables of seconds and
 * expected results, streaming each input into the failure message. Cases cover half-to-even
 * rounding, carries into the next minute or hour, and negative or NaN input clamped to zero.
 */
#include "utils/time_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TimeCase {
    double seconds;
    const char* expected;
};

// 0.0125 s is 12.5 ms and rounds to even 12, while 13.5 ms goes up to 14; 59.9996 s rounds to
// 60000 ms and carries to one minute.
TEST(FormatTime, RoundsHalfToEvenAndCarries) {
    const TimeCase with_ms[] = {
        {3723.45, "1:02:03.450"}, {0, "0:00:00.000"},      {-5, "0:00:00.000"},
        {59.9996, "0:01:00.000"}, {0.0125, "0:00:00.012"}, {0.0135, "0:00:00.014"},
    };
    for (const auto& c : with_ms) EXPECT_EQ(vf::format_time(c.seconds), c.expected) << c.seconds;
    // 59.6 still prints 59, yet 59.9996 carries, matching millisecond rounding before the fraction
    // is dropped.
    const TimeCase without_ms[] = {
        {3600, "1:00:00"}, {59.9996, "0:01:00"}, {59.4, "0:00:59"},
        {59.6, "0:00:59"}, {36000, "10:00:00"},
    };
    for (const auto& c : without_ms) {
        EXPECT_EQ(vf::format_time(c.seconds, false), c.expected) << c.seconds;
    }
}

// Tenths follow half-to-even: 0.25 gives .2 and 0.35 gives .4; whole seconds show no fraction.
TEST(FormatRulerTime, Labels) {
    const TimeCase cases[] = {
        {5, "0:05"},      {65.5, "1:05.5"},      {3725, "1:02:05"},
        {0.25, "0:00.2"}, {0.35, "0:00.4"},      {-1, "0:00"},
        {600, "10:00"},   {3600.5, "1:00:00.5"}, {0.0000005, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vf::format_ruler_time(c.seconds), c.expected) << c.seconds;
}

// Hours pad to two digits but widen to three at 360000 s.
TEST(FormatSrtTime, Timestamps) {
    const TimeCase cases[] = {
        {59.9999, "00:01:00,000"},  {360000, "100:00:00,000"}, {-2, "00:00:00,000"},
        {3723.004, "01:02:03,004"}, {0.0005, "00:00:00,000"},  {0.0015, "00:00:00,002"},
    };
    for (const auto& c : cases) EXPECT_EQ(vf::format_srt_time(c.seconds), c.expected) << c.seconds;
}

TEST(FormatTime, NonFiniteInputDoesNotOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(vf::format_srt_time(nan), "00:00:00,000");
    EXPECT_EQ(vf::format_time(-inf), "0:00:00.000");
    // Infinity is only required to yield some text.
    EXPECT_FALSE(vf::format_srt_time(inf).empty());
    EXPECT_EQ(vf::time_to_frame(nan, 30), 0);
}

TEST(Frames, RoundHalfToEven) {
    // 0.25 × 30 = 7.5 rounds to 8, while 22.5 rounds to 22.
    EXPECT_EQ(vf::time_to_frame(0.25, 30), 8);
    EXPECT_EQ(vf::time_to_frame(0.75, 30), 22);
    EXPECT_EQ(vf::time_to_frame(-1, 30), 0);
    EXPECT_EQ(vf::time_to_frame(10, 25), 250);
    EXPECT_DOUBLE_EQ(vf::frame_to_time(45, 30), 1.5);
    EXPECT_DOUBLE_EQ(vf::frame_to_time(-3, 30), 0.0);
    EXPECT_DOUBLE_EQ(vf::snap_to_frame(0.75, 30), 22.0 / 30);
    EXPECT_DOUBLE_EQ(vf::snap_to_frame(0.25, 2), 0.0);
    EXPECT_DOUBLE_EQ(vf::snap_to_frame(0.75, 2), 1.0);
    EXPECT_EQ(vf::time_to_frame(1.0, 0), 0);
}

}  // namespace
