#pragma once
// Narration probing for the build: durations and merging split narration files.
#include <optional>
#include <string>
#include <vector>

namespace vf {

// Format of a merged narration file.
inline constexpr int MERGE_RATE = 48000;
inline constexpr int MERGE_CHANNELS = 2;

// The audio's length in seconds, absent when unreadable (see audio_duration).
std::optional<double> get_audio_duration(const std::string& path);

// Decodes the files in order and writes them one after another as a 48 kHz stereo
// 16-bit WAV file. False (with an error log line) for an empty list, an undecodable
// file or a write failure; the output path is then left as it was.
bool merge_audio_files(const std::vector<std::string>& paths, const std::string& output_path);

}  // namespace vf
