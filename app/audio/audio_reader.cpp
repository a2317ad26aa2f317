/*
 * Decodes a file's best audio stream frame by frame and turns the frames into interleaved float
 * samples at a chosen rate and channel count. AudioReader has InputFile open the stream and its
 * decoder, then for_each_frame reads packets, feeds the decoder and passes each frame to the
 * callback through deliver, which cuts MP4 padding to the stream's stated sample count.
 * AudioConverter builds its resampler from the first frame it sees and rebuilds it whenever a
 * frame's rate, format or layout changes. Samples left in the old resampler are carried over in
 * pending_ and placed ahead of the next output. Every span it returns points into out_ and lasts
 * only until the next call.
 */
#include "audio/audio_reader.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vf::av {

namespace {

// A mono recording is copied to every output channel and a mix to mono is the channels'
// average, so the level of a sound present on every channel never changes; FFmpeg's
// default places mono at -3 dB on both sides of a stereo pair. Other layouts keep the
// library's standard mix.
void set_plain_mix(SwrContext* context, int in_channels, int out_channels) {
    // Only conversions to or from mono get the custom matrix: for example, mono to stereo gives
    // two entries of 1.0, and stereo to mono gives two entries of 0.5.
    if (in_channels == out_channels || (in_channels != 1 && out_channels != 1)) return;
    std::vector<double> matrix(static_cast<size_t>(in_channels) * out_channels,
                               in_channels == 1 ? 1.0 : 1.0 / in_channels);
    // The stride is the input channel count, so each output channel's row holds one weight per
    // input channel; this must run between allocation and swr_init, which is the order restart_for
    // keeps.
    check(swr_set_matrix(context, matrix.data(), in_channels), "cannot convert the audio");
}

// An hour of 16 kHz mono, or twenty minutes of 48 kHz stereo.
constexpr double MAX_OUTPUT_ROOM = 64.0 * 1024 * 1024;

}  // namespace

double stated_seconds(const InputFile& input, const AVStream& stream) {
    // The stream's duration is in its own time base; with none stated, the container's figure is
    // used, which is -1 when that is unstated too.
    return stream.duration > 0 ? seconds_of(stream.duration, stream.time_base)
                               : input.container_seconds();
}

std::size_t output_room(double seconds, int rate, int channels) {
    // One extra sample covers rounding, and an unknown (negative) length reserves a single frame:
    // 1.5 s of 48 kHz stereo gives ceil(72000 + 1) * 2 = 144002 floats.
    const double samples = std::ceil(std::max(0.0, seconds) * rate + 1.0) * channels;
    return static_cast<std::size_t>(std::min(samples, MAX_OUTPUT_ROOM));
}

AudioReader::AudioReader(const std::string& path)
    : input_(path),
      stream_index_(input_.best_stream(AVMEDIA_TYPE_AUDIO)),
      decoder_(input_.open_decoder(stream_index_)),
      frame_(make_frame()) {
    // An MP4's edit list states the exact length; the decoder drops the encoder's
    // priming but leaves the last frame's padding, which is cut here.
    const AVStream& s = stream();
    // Any demuxer whose name contains "mp4" qualifies; the limit converts the stream duration from
    // its time base to samples, so 90000 at 1/48000 with a 48 kHz decoder gives 90000.
    if (std::strstr(input_.format()->iformat->name, "mp4") && s.duration > 0 &&
        decoder_->sample_rate > 0)
        sample_limit_ = av_rescale_q(s.duration, s.time_base, AVRational{1, decoder_->sample_rate});
}

bool AudioReader::deliver(const std::function<bool(const AVFrame&)>& on_frame) {
    for (;;) {
        const int result = avcodec_receive_frame(decoder_.get(), frame_.get());
        // EAGAIN means the decoder needs another packet and EOF means it is fully drained; both
        // count as "keep going" for the caller.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        check(result, "cannot decode");
        ++frames_seen_;
        if (sample_limit_) {
            // With a limit of 1000 and 900 already seen, a 1024-sample frame shrinks to 100, and
            // every later frame shrinks to 0.
            frame_->nb_samples = static_cast<int>(
                std::clamp<std::int64_t>(*sample_limit_ - samples_seen_, 0, frame_->nb_samples));
            samples_seen_ += frame_->nb_samples;
        }
        // Frames cut to zero samples are never passed on, though frames_seen_ still counts them.
        const bool go_on = frame_->nb_samples <= 0 || on_frame(*frame_);
        // The frame is released before any return so frame_ can be reused by the next receive.
        av_frame_unref(frame_.get());
        if (!go_on) return false;
    }
}

void AudioReader::for_each_frame(const std::function<bool(const AVFrame&)>& on_frame) {
    const PacketHandle packet = make_packet();
    // Packets of every other stream are read and dropped at once.
    while (input_.read(packet.get())) {
        if (packet->stream_index != stream_index_) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder_.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent == AVERROR_INVALIDDATA)
            ++rejected_packets_;  // a damaged frame: the rest may still play
        else
            check(sent, "cannot decode");
        // A callback that asks to stop ends the read without flushing the decoder.
        if (!deliver(on_frame)) return;
        // The callback may take a long time, so the stall clock restarts before the next blocking
        // read.
        input_.touch();
    }
    // A null packet switches the decoder to draining, and the following deliver collects the
    // frames it still holds until EOF.
    check(avcodec_send_packet(decoder_.get(), nullptr), "cannot decode");
    deliver(on_frame);
    // The stream counts as failed only when it yielded no frame at all; its wording depends on
    // whether packets were rejected.
    if (frames_seen_ == 0)
        throw MediaError(rejected_packets_ > 0 ? "cannot decode the audio (damaged file)"
                                               : "no audio decoded (empty or damaged file)");
}

AudioConverter::AudioConverter(int rate, int channels) : rate_(rate), channels_(channels) {}

AudioConverter::~AudioConverter() {
    // A custom-order layout owns an allocated channel map that must be released.
    av_channel_layout_uninit(&in_layout_);
}

void AudioConverter::restart_for(const AVFrame& frame) {
    // drain() copies pending_ ahead of its output, so pending_ is emptied first; the old
    // resampler's leftover output, already in the output format, is then copied out of out_ before
    // out_ is reused.
    pending_.clear();
    if (resampler_) {
        const auto rest = drain();
        pending_.assign(rest.begin(), rest.end());
    }
    av_channel_layout_uninit(&in_layout_);
    // Frames with an unspecified order get the default layout for their channel count, which is
    // also what takes() compares against for such frames.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in_layout_, frame.ch_layout.nb_channels);
    else
        check(av_channel_layout_copy(&in_layout_, &frame.ch_layout), "cannot convert");
    in_rate_ = frame.sample_rate;
    in_format_ = frame.format;

    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, channels_);
    SwrContext* context = nullptr;
    const int made =
        swr_alloc_set_opts2(&context, &out_layout, AV_SAMPLE_FMT_FLT, rate_, &in_layout_,
                            static_cast<AVSampleFormat>(in_format_), in_rate_, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    // The new context is owned before the result is checked, and replacing it frees the resampler
    // that was just drained.
    resampler_.reset(context);
    check(made, "cannot convert the audio");
    set_plain_mix(context, in_layout_.nb_channels, channels_);
    check(swr_init(context), "cannot convert the audio");
}

std::span<const float> AudioConverter::run(const std::uint8_t* const* input, int frames) {
    // This is an upper bound on the output frames for this input plus whatever the resampler still
    // buffers.
    const int room = swr_get_out_samples(resampler_.get(), frames);
    check(room, "cannot convert the audio");
    // The carried-over samples go first and the new output is written directly after them.
    out_.resize(pending_.size() + static_cast<size_t>(room) * static_cast<size_t>(channels_));
    auto* start = out_.data() + pending_.size();
    std::copy(pending_.begin(), pending_.end(), out_.begin());
    auto* target = reinterpret_cast<std::uint8_t*>(start);
    // With a null input and zero frames, swr_convert flushes the buffered samples, which is how
    // drain() works.
    const int made = check(swr_convert(resampler_.get(), &target, room,
                                       const_cast<const std::uint8_t**>(input), frames),
                           "cannot convert the audio");
    const size_t total = pending_.size() + static_cast<size_t>(made) * channels_;
    pending_.clear();
    return {out_.data(), total};
}

bool AudioConverter::takes(const AVFrame& frame) const {
    // When no resampler exists yet, this returns false, so the first frame always builds one.
    if (!resampler_ || frame.sample_rate != in_rate_ || frame.format != in_format_) return false;
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        return frame.ch_layout.nb_channels == in_layout_.nb_channels;
    return av_channel_layout_compare(&frame.ch_layout, &in_layout_) == 0;
}

std::span<const float> AudioConverter::convert(const AVFrame& frame) {
    if (!takes(frame)) restart_for(frame);
    return run(frame.extended_data, frame.nb_samples);
}

std::span<const float> AudioConverter::drain() {
    // A converter that never saw a frame has nothing to give.
    if (!resampler_) return {};
    return run(nullptr, 0);
}

}  // namespace vf::av
