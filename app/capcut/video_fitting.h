#pragma once
// Fitting video files into their clip slots: a video plays between 1x and 1.5x, its
// tail is cut when it is still too long, and when it is too short its last frame holds
// for the rest of the slot (or, for a rest under 0.1 s, it is slowed down instead).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"
#include "capcut/media_placer.h"
#include "images/image_size.h"

namespace vf {

inline constexpr double MIN_VIDEO_SPEED = 1.0;
inline constexpr double MAX_VIDEO_SPEED = 1.5;
// Rests shorter than this are closed by slowing the video, not by a held frame.
inline constexpr std::int64_t MIN_FREEZE_US = 100000;

// How one video clip plays.
struct VideoPlan {
    double speed = 1.0;
    std::int64_t source_us = 0;         // span from the file's start that plays
    std::int64_t file_duration_us = 0;  // length of the file
    bool operator==(const VideoPlan&) const = default;
};

struct PlannedClip {
    ClipSpec clip;
    std::optional<VideoPlan> plan;  // videos only
};

// The media operations an export performs; the defaults use the real decoders and copy
// files. Each must be callable from the export's worker thread.
struct ReplacerTools {
    std::function<std::optional<double>(const std::string&)> video_duration;
    // Writes the video's last frame as JPEG to the output path; false on failure.
    std::function<bool(const std::string& video, const std::string& output)> last_frame;
    std::function<std::optional<double>(const std::string&)> audio_duration;
    // A video's picture size as shown (width, height); nothing when it cannot be read.
    std::function<std::optional<ImageSize>(const std::string&)> video_size;
    MediaCopier copy;

    static ReplacerTools system();
};

// True for the video file extensions (compared in lower case).
bool is_video_file(const std::string& path);

// Takes the video's last frame and saves it as JPEG (quality 92); true when the output
// is a non-empty file.
bool extract_last_frame(const std::string& video_path, const std::string& output_path);

class VideoFitter {
public:
    // `frames_dir`: a private temporary folder for the extracted last frames.
    VideoFitter(const ReplacerTools& tools, std::filesystem::path frames_dir);

    // One or two planned clips per clip, in order: stills unchanged, videos with their
    // plan, followed by a still of the last frame where one holds.
    std::vector<PlannedClip> plan(const std::vector<ClipSpec>& clips, ValidationReport& report);

private:
    std::optional<std::int64_t> length_us(const std::string& path);
    std::optional<std::string> last_frame(const std::string& path);

    const ReplacerTools& tools_;
    std::filesystem::path frames_dir_;
    std::map<std::string, std::optional<std::int64_t>> lengths_;
    std::map<std::string, std::optional<std::string>> frames_;
};

}  // namespace vf
