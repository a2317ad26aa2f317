#pragma once
// Video probing and frames for thumbnails, previews and the export's fitting: length,
// the first, last or any frame, decoded on FFmpeg's libraries within a time limit.
#include <QImage>
#include <QSize>
#include <memory>
#include <optional>
#include <string>

class QMediaPlayer;
class QVideoSink;

namespace vf {

inline constexpr int VIDEO_TIMEOUT_MS = 5000;

// The first frame at full size; a null image (with a warning naming the reason) on
// failure or time-out.
QImage grab_video_frame(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// The container's length in seconds (a video without sound has one too); absent when
// the file cannot be opened in time or holds no video.
std::optional<double> video_duration(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// The last frame at full size; a null image (with a warning) on failure or time-out.
QImage grab_last_video_frame(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// The frame on screen at `seconds`, scaled to fit `box` with its shape kept (full size
// for an empty box); a null image (with a warning) on failure or time-out. For many
// frames of one file, av::VideoReader keeps the decoder open between them.
QImage video_frame_at(const std::string& path, double seconds, QSize box = {},
                      int timeout_ms = VIDEO_TIMEOUT_MS);

// A player (for playback) with the file loaded and a known positive duration, the sink
// (if any) attached; absent when loading fails or times out.
std::unique_ptr<QMediaPlayer> load_player(const std::string& path, QVideoSink* sink,
                                          int timeout_ms);

}  // namespace vf

namespace vf {

// The first frame of a video for the image cache's thumbnails and previews.
QImage extract_video_frame(const std::string& path, double timeout_s = 8.0);

}  // namespace vf
