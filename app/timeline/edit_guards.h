#pragma once
// The small rules behind the timeline's insert and replace actions, free of any
// window type so that they can be checked on their own.
#include <map>
#include <optional>
#include <string>

namespace vf {

// The least a split host clip keeps before the split point.
inline constexpr double MIN_HOST_DURATION = 0.05;

// Enters a file the user picked into the image map (image key -> absolute path) and
// returns the key that now reaches it. A different file that merely shares the name
// of an existing entry gets a fresh key ("photo (2).png") instead of replacing it.
// A path that names no file (a bare root) gives an empty key and changes nothing.
std::string register_picked_image(std::map<std::string, std::string>& images,
                                  const std::string& picked_path);

// Whether both paths lead to the same file (links followed). False when either
// cannot be examined.
bool same_file(const std::string& a, const std::string& b);

// Length of one frame; an absent or zero rate counts as 30 frames per second.
double frame_duration(std::optional<int> fps = std::nullopt);

// Where to split a host clip for an inserted image: the insertion time kept at least
// MIN_HOST_DURATION (and one frame) after the host's start and one frame before its
// end. None when the host is too short for that.
std::optional<double> split_point(double time, double host_start, double host_end,
                                  std::optional<int> fps = std::nullopt);

// Whether a clip inserted at that time would last at least one frame before the gap ends.
bool gap_fits(double time, double gap_end, std::optional<int> fps = std::nullopt);

}  // namespace vf
