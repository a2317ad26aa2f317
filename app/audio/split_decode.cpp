#include "audio/split_decode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <limits>
#include <numeric>
#include <thread>

#include "audio/audio_reader.h"

namespace vf::av {
namespace {

// Shorter files finish in a fraction of a second; a second thread would only add its
// start-up and the lead-in.
constexpr double MIN_SPLIT_SECONDS = 30.0;
// Decoded before the second half's first sample and dropped: far more than an MP3 bit
// reservoir reaches back.
constexpr double LEAD_IN_SECONDS = 0.5;
// Input samples either side of the seam that warm the resampler's filter.
constexpr std::int64_t RESAMPLER_WARM_UP = 8192;
constexpr std::int64_t TO_THE_END = std::numeric_limits<std::int64_t>::max();

// What one half decodes: input samples [feed_from, feed_to) go to its resampler, whose
// outputs with indices [keep_from, keep_to) of the whole result are kept.
struct Half {
    std::int64_t feed_from;
    std::int64_t feed_to;
    std::int64_t keep_from;
    std::int64_t keep_to;
};

struct Stopped {};  // the caller cancelled or the other half gave up

class HalfDecoder {
public:
    HalfDecoder(const std::string& path, int rate, int channels)
        : input_(path),
          stream_index_(input_.best_stream(AVMEDIA_TYPE_AUDIO)),
          decoder_(input_.open_decoder(stream_index_)),
          converter_(rate, channels),
          rate_(rate),
          channels_(channels) {}

    const AVStream& stream() const { return *input_.stream(stream_index_); }
    const AVCodecContext& decoder() const { return *decoder_; }
    const InputFile& input() const { return input_; }

    // False when the file breaks an assumption the join rests on.
    bool run(const Half& half, std::optional<std::int64_t> length,
             const std::function<bool()>& stop, std::vector<float>& out) {
        half_ = half;
        // The first half counts from the stream's first sample, as one pass does.
        if (half.feed_from == 0) expected_ = 0;
        length_ = length.value_or(TO_THE_END);
        next_out_ = half.feed_from * rate_ / decoder_->sample_rate;
        const std::int64_t lead_in =
            static_cast<std::int64_t>(LEAD_IN_SECONDS * decoder_->sample_rate);
        const PacketHandle packet = make_packet();
        const FrameHandle frame = make_frame();
        bool more = true;
        while (more && input_.read(packet.get())) {
            const bool ours = packet->stream_index == stream_index_ &&
                              packet_end(*packet) >= half.feed_from - lead_in;
            const int sent = ours ? avcodec_send_packet(decoder_.get(), packet.get()) : 0;
            av_packet_unref(packet.get());
            if (sent == AVERROR_INVALIDDATA) return false;
            check(sent, "cannot decode");
            if (ours && !receive(*frame, out, more)) return false;
            if (stop()) throw Stopped{};
        }
        if (half.feed_to != TO_THE_END) return next_out_ >= half.keep_to;
        if (more) {
            check(avcodec_send_packet(decoder_.get(), nullptr), "cannot decode");
            if (!receive(*frame, out, more)) return false;
        }
        keep(converter_.drain(), out);
        return expected_.has_value();
    }

private:
    // Where a timestamp falls in the decoded samples, when it names a whole sample.
    std::optional<std::int64_t> offset_of(std::int64_t pts) const {
        if (pts == AV_NOPTS_VALUE) return std::nullopt;
        const AVStream& s = stream();
        const std::int64_t origin = s.start_time == AV_NOPTS_VALUE ? 0 : s.start_time;
        const AVRational sample{1, decoder_->sample_rate};
        const std::int64_t down =
            av_rescale_q_rnd(pts - origin, s.time_base, sample, AV_ROUND_DOWN);
        const std::int64_t up = av_rescale_q_rnd(pts - origin, s.time_base, sample, AV_ROUND_UP);
        if (down != up) return std::nullopt;
        return down;
    }

    std::int64_t packet_end(const AVPacket& packet) const {
        const std::int64_t pts = packet.pts == AV_NOPTS_VALUE ? packet.dts : packet.pts;
        if (pts == AV_NOPTS_VALUE) return TO_THE_END;  // unknown: decode it, to be safe
        return offset_of(pts + packet.duration).value_or(TO_THE_END);
    }

    bool receive(AVFrame& frame, std::vector<float>& out, bool& more) {
        for (;;) {
            const int got = avcodec_receive_frame(decoder_.get(), &frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            check(got, "cannot decode");
            const bool fits = take(frame, out, more);
            av_frame_unref(&frame);
            if (!fits) return false;
        }
    }

    bool take(const AVFrame& frame, std::vector<float>& out, bool& more) {
        const auto offset = offset_of(frame.best_effort_timestamp);
        if (!offset || frame.sample_rate != decoder_->sample_rate) return false;
        // Frames must follow each other without gap or overlap, as a one-pass decode
        // counts them.
        if (expected_ ? *offset != *expected_ : *offset > half_.feed_from) return false;
        expected_ = *offset + frame.nb_samples;
        const std::int64_t end = std::min({*offset + frame.nb_samples, length_, half_.feed_to});
        const std::int64_t from = std::max(*offset, half_.feed_from);
        if (end >= half_.feed_to || end >= length_) more = false;
        if (from < end) keep(converter_.convert(slice(frame, from - *offset, end - from)), out);
        return true;
    }

    static AVFrame slice(const AVFrame& frame, std::int64_t first, std::int64_t count) {
        AVFrame part = frame;
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const int bytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format);
        const std::int64_t step =
            planar ? bytes : std::int64_t{bytes} * frame.ch_layout.nb_channels;
        for (int c = 0; c < (planar ? frame.ch_layout.nb_channels : 1); ++c)
            part.data[c] = frame.extended_data[c] + first * step;
        part.extended_data = part.data;
        part.nb_samples = static_cast<int>(count);
        return part;
    }

    void keep(std::span<const float> samples, std::vector<float>& out) {
        const auto count = static_cast<std::int64_t>(samples.size()) / channels_;
        const std::int64_t first = std::clamp(half_.keep_from - next_out_, std::int64_t{0}, count);
        const std::int64_t last = std::clamp(half_.keep_to - next_out_, first, count);
        out.insert(out.end(), samples.begin() + first * channels_,
                   samples.begin() + last * channels_);
        next_out_ += count;
    }

    InputFile input_;
    int stream_index_;
    CodecHandle decoder_;
    AudioConverter converter_;
    int rate_;
    int channels_;
    Half half_{};
    std::int64_t length_ = TO_THE_END;
    std::int64_t next_out_ = 0;
    std::optional<std::int64_t> expected_;
};

// The exact length an MP4 states, which one pass cuts the decoded padding to.
std::optional<std::int64_t> stated_length(const HalfDecoder& decoder) {
    const AVStream& s = decoder.stream();
    if (!std::strstr(decoder.input().format()->iformat->name, "mp4") || s.duration <= 0)
        return std::nullopt;
    return av_rescale_q(s.duration, s.time_base, AVRational{1, decoder.decoder().sample_rate});
}

}  // namespace

std::optional<std::vector<float>> decode_in_halves(const std::string& path, int rate, int channels,
                                                   const std::function<bool()>& is_cancelled) {
    if (std::thread::hardware_concurrency() < 2) return std::nullopt;
    HalfDecoder first(path, rate, channels);
    const AVCodecID codec = first.stream().codecpar->codec_id;
    const double seconds = stated_seconds(first.input(), first.stream());
    // AAC stays whole: its decoder fills noise-substituted bands from a random state carried
    // from frame to frame since the stream's start, so a half started mid-stream gives other
    // (equally valid) noise there, and the result would depend on where the file was split.
    if (codec != AV_CODEC_ID_MP3 || seconds < MIN_SPLIT_SECONDS) return std::nullopt;

    // Both halves' resamplers start on input positions that are whole output positions
    // too, so each computes every output sample exactly as one pass does.
    const std::int64_t in_rate = first.decoder().sample_rate;
    const std::int64_t grid = in_rate / std::gcd(in_rate, std::int64_t{rate});
    const std::int64_t warm_up = (RESAMPLER_WARM_UP + grid - 1) / grid * grid;
    const std::int64_t seam = static_cast<std::int64_t>(seconds * in_rate / 2) / grid * grid;
    const std::int64_t out_seam = seam * rate / in_rate;
    const auto length = stated_length(first);

    std::atomic<bool> quit{false};
    auto second = std::async(std::launch::async, [&]() -> std::optional<std::vector<float>> {
        std::vector<float> out;
        out.reserve(output_room(seconds / 2, rate, channels));
        try {
            HalfDecoder decoder(path, rate, channels);
            const Half half{seam - warm_up, TO_THE_END, out_seam, TO_THE_END};
            if (decoder.run(
                    half, length, [&quit] { return quit.load(); }, out))
                return out;
        } catch (const Stopped&) {
        } catch (const MediaError&) {
            // One pass meets the same fault and names it.
        }
        return std::nullopt;
    });
    const auto give_up = [&] {
        quit = true;
        second.wait();
    };
    std::vector<float> whole;
    whole.reserve(output_room(seconds, rate, channels));
    bool joined = false;
    try {
        const Half half{0, seam + warm_up, 0, out_seam};
        joined = first.run(
            half, length, [&] { return is_cancelled && is_cancelled(); }, whole);
    } catch (const Stopped&) {
        give_up();
        return whole;
    } catch (...) {
        give_up();
        throw;
    }
    if (!joined) {
        give_up();
        return std::nullopt;
    }
    auto rest = second.get();
    if (!rest) return std::nullopt;
    whole.insert(whole.end(), rest->begin(), rest->end());
    return whole;
}

}  // namespace vf::av
