#pragma once
// Writes an MP4 file: H.264 video (libx264) from RGB pictures and, optionally, AAC sound
// from interleaved float samples, with the index at the front ("faststart") so a player
// can start before the whole file has arrived.
//
// All the sound is given before the first picture. It is encoded at once and its packets
// (about a megabyte per minute) are held back and written between the video packets, so
// the file is interleaved while no raw sound or picture is ever kept beyond one frame.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "audio/ffmpeg_support.h"

namespace vf::render {

struct VideoSettings {
    QSize size{1920, 1080};
    int fps = 30;
    int crf = 23;
};

inline constexpr int AUDIO_RATE = 48000;
inline constexpr int AUDIO_CHANNELS = 2;

class Mp4Writer {
public:
    // Opens the file and both encoders; av::MediaError when anything cannot be set up.
    Mp4Writer(const std::string& path, const VideoSettings& video, bool with_audio);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Interleaved stereo samples at AUDIO_RATE, in order; only before the first picture.
    void add_audio(std::span<const float> samples);
    // Ends the sound; called by the first picture at the latest.
    void end_audio();
    // Converts the picture (the frame's size, Format_RGB32) for the encoder. The same
    // prepared picture may be shown many times: it is converted once.
    void prepare_picture(const QImage& picture);
    // The same for a decoded video frame of the frame's shape, in any size and pixel
    // format with BT.709 colours: one scaling straight into the encoder's format.
    void prepare_decoded(const AVFrame& frame);
    // Shows the prepared picture for `frames` frames. MP4 gives every frame its own
    // duration, so a picture that stays is stored as one frame per second of its time
    // (and one for its last frame) instead of one per frame: a still costs the encoder a
    // handful of frames, cuts stay on the frame rate's grid, and a player or tool asking
    // for the frame at any time inside it still finds one that starts in it.
    void show_prepared(std::int64_t frames);
    // Flushes the encoders and writes the index; the file is complete afterwards.
    void finish();

    std::int64_t frames_written() const { return next_pts_; }

private:
    void open_video(const VideoSettings& video);
    void open_audio();
    void encode_audio_frame(const float* samples, int count);
    void receive_audio();
    void encode_picture(std::int64_t frames);
    void drain_video(const AVFrame* frame);
    void write_held_audio(double until_seconds);
    void write_packet(AVPacket* packet, AVStream* stream, AVRational codec_base);

    struct OutputCloser {
        void operator()(AVFormatContext* c) const;
    };
    std::unique_ptr<AVFormatContext, OutputCloser> output_;
    av::CodecHandle video_encoder_;
    av::CodecHandle audio_encoder_;
    AVStream* video_stream_ = nullptr;
    AVStream* audio_stream_ = nullptr;
    av::ScalerHandle scaler_;
    av::ScalerHandle decoded_scaler_;
    std::tuple<int, int, int, bool> decoded_shape_{};  // width, height, format, full range
    av::FrameHandle picture_;
    av::FrameHandle audio_frame_;
    av::PacketHandle packet_;
    std::vector<float> audio_pending_;  // interleaved, less than one encoder frame
    std::int64_t audio_pts_ = 0;
    bool audio_ended_ = false;
    std::deque<av::PacketHandle> held_audio_;
    std::map<std::int64_t, std::int64_t> video_durations_;  // by pts, until written
    std::int64_t next_pts_ = 0;
    std::int64_t longest_frame_ = 1;  // in frames: one second
};

}  // namespace vf::render
