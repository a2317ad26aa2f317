#pragma once
// The program's time formats: display clock, ruler labels, SubRip timestamps, frames.
#include <string>

namespace vf {

// "1:02:03.450", or "1:02:03" without milliseconds. Negative counts as 0.
std::string format_time(double seconds, bool with_milliseconds = true);
// Ruler labels: "0:05", "1:05.5", "1:02:05".
std::string format_ruler_time(double seconds);
// SubRip timestamps: "00:01:00,000".
std::string format_srt_time(double seconds);

// The current local time through strftime, e.g. "%Y%m%d_%H%M%S".
std::string format_local_now(const char* strftime_format);

long long time_to_frame(double seconds, int fps);
double frame_to_time(long long frame, int fps);
double snap_to_frame(double seconds, int fps);

}  // namespace vf
