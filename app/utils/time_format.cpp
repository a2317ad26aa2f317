/*
 * Turns seconds into the program's text timestamps and converts between seconds and frame numbers.
 * Each entry taking seconds passes them through clamp_seconds first, so negatives and NaN become 0
 * and huge values stop at MAX_SECONDS. The clock formats then round to whole milliseconds with
 * round_even and split the count with split_millis. format_local_now stands apart: it reads the
 * wall clock instead of taking a value.
 */
#include "utils/time_format.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vf {
namespace {

// About 31 700 years: keeps every later conversion to whole numbers well defined
// even for absurd or corrupt inputs.
constexpr double MAX_SECONDS = 1e12;

// Negative, NaN and absurdly large inputs are clamped so nothing downstream overflows.
double clamp_seconds(double seconds) {
    // Written as !(x > 0) so that NaN, which fails every comparison, also lands on 0.
    if (!(seconds > 0.0)) return 0.0;
    return seconds > MAX_SECONDS ? MAX_SECONDS : seconds;
}

// The default floating-point rounding mode rounds halves to the even neighbour.
long long round_even(double value) {
    // Example: 2.5 becomes 2 and 3.5 becomes 4.
    return static_cast<long long>(std::nearbyint(value));
}

struct Clock {
    long long hours;
    int minutes;
    int seconds;
    int millis;
};

Clock split_millis(long long total_ms) {
    Clock c{};
    c.millis = static_cast<int>(total_ms % 1000);
    long long total_s = total_ms / 1000;
    c.seconds = static_cast<int>(total_s % 60);
    c.minutes = static_cast<int>((total_s / 60) % 60);
    // Hours are not wrapped into days, so 90000 s gives 25:00:00.
    c.hours = total_s / 3600;
    return c;
}

}  // namespace

std::string format_time(double seconds, bool with_milliseconds) {
    // Example: 3723.45 s is 3723450 ms, printed as 1:02:03.450.
    Clock c = split_millis(round_even(clamp_seconds(seconds) * 1000.0));
    char buf[64];
    if (with_milliseconds) {
        std::snprintf(buf, sizeof buf, "%lld:%02d:%02d.%03d", c.hours, c.minutes, c.seconds,
                      c.millis);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", c.hours, c.minutes, c.seconds);
    }
    return buf;
}

std::string format_ruler_time(double seconds) {
    double s = clamp_seconds(seconds);
    double whole = std::trunc(s);
    // The seconds are truncated, not rounded, and only the first decimal of the rest is shown. So
    // 65.5 s prints as 1:05.5, and a fraction under a millionth adds no decimal at all.
    double fraction = s - whole;
    auto total = static_cast<long long>(whole);
    long long hours = total / 3600;
    int minutes = static_cast<int>((total / 60) % 60);
    int secs = static_cast<int>(total % 60);
    char buf[64];
    int n = hours != 0 ? std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", hours, minutes, secs)
                       : std::snprintf(buf, sizeof buf, "%d:%02d", minutes, secs);
    std::string out(buf, static_cast<size_t>(n));
    if (fraction > 0.000001) {
        out += '.';
        out += static_cast<char>('0' + round_even(fraction * 10.0) % 10);
    }
    return out;
}

std::string format_srt_time(double seconds) {
    Clock c = split_millis(round_even(clamp_seconds(seconds) * 1000.0));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d,%03d", c.hours, c.minutes, c.seconds,
                  c.millis);
    return buf;
}

long long time_to_frame(double seconds, int fps) {
    if (fps <= 0) return 0;
    // Example: 0.5 s at 25 fps is 12.5 frames, which rounds to 12; an fps of 0 or less gives frame
    // 0.
    return round_even(clamp_seconds(seconds) * fps);
}

double frame_to_time(long long frame, int fps) {
    if (fps <= 0 || frame <= 0) return 0.0;
    return static_cast<double>(frame) / fps;
}

double snap_to_frame(double seconds, int fps) {
    // Example: 0.5 s at 25 fps snaps to frame 12, so this returns 0.48.
    return frame_to_time(time_to_frame(seconds, fps), fps);
}

}  // namespace vf

namespace vf {

std::string format_local_now(const char* strftime_format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[64];
    // strftime returns 0 when the result does not fit in 64 bytes, which yields an empty string.
    const size_t n = std::strftime(buf, sizeof buf, strftime_format, &local);
    return std::string(buf, n);
}

}  // namespace vf
