#pragma once
// Frames of a video file at any time, decoded on FFmpeg's libraries and scaled once to
// the size asked. A reader keeps its decoder open, so asking for a later time before the
// next key frame (scrubbing forward, a preview playing) continues decoding instead of
// seeking. Frames no reference depends on are skipped on the way to the one asked.
#include <QImage>
#include <QSize>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "audio/ffmpeg_support.h"

namespace vf::av {

class VideoReader {
public:
    // Opens the file's video stream; MediaError ("no video stream", "not a media file
    // this program reads", ...) otherwise. Every later call must finish within
    // time_limit or throws MediaError, so a damaged file never hangs its caller.
    explicit VideoReader(const std::string& path,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(5));

    QSize frame_size() const { return {decoder_->width, decoder_->height}; }
    double frames_per_second() const;
    // The container's length in seconds, absent when it states none.
    std::optional<double> duration() const;

    // The frame on screen at `seconds` from the start (the last one starting at or
    // before it; the first one for earlier times, the last one for later times),
    // scaled to fit `box` with its shape kept; full size for an empty box. MediaError
    // when the stream yields no frame ("no video frames") or cannot be decoded.
    QImage frame_at(double seconds, QSize box = {});
    // The same frame as decoded, unscaled and in the stream's own pixel format; valid
    // until the next call.
    const AVFrame& decoded_frame_at(double seconds);
    QImage last_frame(QSize box = {});

private:
    bool next_frame(std::int64_t target);
    bool decodes_on_to(std::int64_t target) const;
    void seek_before(std::int64_t ts);
    void send(AVPacket& packet, std::int64_t target);
    QImage scaled(const AVFrame& frame, QSize box);
    std::int64_t ts_of(double seconds) const;
    double seconds_at(std::int64_t ts) const;
    void check_time() const;

    InputFile input_;
    int stream_index_;
    CodecHandle decoder_;
    std::vector<std::int64_t> key_frames_;  // their times, ascending; empty when unknown
    std::int64_t end_ts_;                   // past every frame's time, as far as known
    ScalerHandle scaler_;
    PacketHandle packet_;
    FrameHandle shown_;  // the newest frame at or before the last asked time
    FrameHandle ahead_;  // a frame decoded past the last asked time, kept for the next ask
    bool have_ahead_ = false;
    bool at_end_ = false;
    bool drained_ = false;
    std::chrono::milliseconds time_limit_;
    std::chrono::steady_clock::time_point call_start_;
};

}  // namespace vf::av
