#pragma once
// What a media file holds, for users chasing a bad narration or video file: length,
// the sound's and the picture's format.
#include <optional>
#include <string>

namespace vf {

struct AudioStreamInfo {
    std::string codec;
    int sample_rate = 0;
    int channels = 0;
};

struct VideoStreamInfo {
    std::string codec;
    int width = 0;
    int height = 0;
    double frames_per_second = 0.0;
};

struct MediaInfo {
    std::string container;  // FFmpeg's name of the demuxer, e.g. "mp3" or "mov,mp4,m4a,..."
    // Seconds: the exact decoded length for a sound file (priming and padding removed),
    // the container's length when the file holds video.
    double seconds = 0.0;
    std::optional<AudioStreamInfo> audio;
    std::optional<VideoStreamInfo> video;
};

// Throws DecodeError ("Cannot decode {path}: {reason}") for a file that is no media file
// this program reads or holds neither sound nor pictures.
MediaInfo probe_media(const std::string& path);

}  // namespace vf
