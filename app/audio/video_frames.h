#pragma once
// Video probing through Qt Multimedia: container length and first or last frame.
#include <QImage>
#include <memory>
#include <optional>
#include <string>

class QMediaPlayer;
class QVideoSink;

namespace vf {

inline constexpr int VIDEO_TIMEOUT_MS = 5000;

// The first displayable frame; a null image (with a warning) on failure or time-out.
QImage grab_video_frame(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// The container's length in seconds (a video without sound has one too); absent when
// the file cannot be opened in time.
std::optional<double> video_duration(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// The last displayable frame, played from half a second before the end; a null image
// (with a warning) on failure. May take up to two time-outs (opening, then playing).
QImage grab_last_video_frame(const std::string& path, int timeout_ms = VIDEO_TIMEOUT_MS);

// A player with the file loaded and a known positive duration, the sink (if any)
// attached; absent when loading fails or times out.
std::unique_ptr<QMediaPlayer> load_player(const std::string& path, QVideoSink* sink,
                                          int timeout_ms);

}  // namespace vf

namespace vf {

// The first frame of a video for the image cache's thumbnails and previews.
QImage extract_video_frame(const std::string& path, double timeout_s = 8.0);

}  // namespace vf
