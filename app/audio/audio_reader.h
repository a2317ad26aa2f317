#pragma once
// One audio stream of a file, decoded frame by frame on FFmpeg's libraries, and the
// conversion of its frames to interleaved float samples at another rate and layout.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/ffmpeg_support.h"

namespace vf::av {

class AudioReader {
public:
    // Opens the file's best audio stream; MediaError when there is none or it is not
    // one this program reads.
    explicit AudioReader(const std::string& path);

    // Calls on_frame with every decoded frame, in order, until the stream ends or
    // on_frame returns false. Packets a decoder rejects are skipped, as players do, but
    // a stream that yields no frame at all is a MediaError. Encoder priming and padding
    // are already removed where the container records them.
    void for_each_frame(const std::function<bool(const AVFrame&)>& on_frame);

    const AVCodecContext& decoder() const { return *decoder_; }
    const AVStream& stream() const { return *input_.stream(stream_index_); }
    const InputFile& input() const { return input_; }

private:
    bool deliver(const std::function<bool(const AVFrame&)>& on_frame);

    InputFile input_;
    int stream_index_;
    CodecHandle decoder_;
    FrameHandle frame_;
    int rejected_packets_ = 0;
    std::int64_t frames_seen_ = 0;
    std::optional<std::int64_t> sample_limit_;  // the stream's exact length, when stated
    std::int64_t samples_seen_ = 0;
};

// The stream's length as its container states it, in seconds; negative when unstated.
double stated_seconds(const InputFile& input, const AVStream& stream);

// Room to reserve for `seconds` of interleaved output: growing a vector of a long file's
// samples step by step copies it over and over. Capped, so a header that lies about
// the length reserves no more than a long narration needs.
std::size_t output_room(double seconds, int rate, int channels);

// Converts decoded frames to interleaved 32-bit float at a fixed rate and channel count
// (the default layout for that count: mono, stereo, ...). A frame whose format differs
// from the one before (some streams change rate midway) restarts the conversion after
// draining it.
class AudioConverter {
public:
    AudioConverter(int rate, int channels);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // The converted samples of one frame; valid until the next call.
    std::span<const float> convert(const AVFrame& frame);
    // What the resampler still holds at the end of the stream.
    std::span<const float> drain();

private:
    bool takes(const AVFrame& frame) const;
    void restart_for(const AVFrame& frame);
    std::span<const float> run(const std::uint8_t* const* input, int frames);

    int rate_;
    int channels_;
    ResamplerHandle resampler_;
    int in_rate_ = 0;
    int in_format_ = -1;
    AVChannelLayout in_layout_{};
    std::vector<float> out_;
    std::vector<float> pending_;
};

}  // namespace vf::av
