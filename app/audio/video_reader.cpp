#include "audio/video_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vf::av {
namespace {

// Without a key frame index, asked times up to this far past the frame on screen are
// reached by decoding on; farther ones seek to the key frame before them.
constexpr double DECODE_ON_SECONDS = 2.0;

// Frame threading halves the wait for a frame on two cores; more threads only add
// frames of delay after every seek.
constexpr int DECODER_THREADS = 2;

bool holds_picture(const AVFrame& frame) {
    return frame.data[0] != nullptr;
}

std::int64_t frame_ts(const AVFrame& frame) {
    // A frame without any timestamp counts as early: it is shown until a timed one.
    return frame.best_effort_timestamp == AV_NOPTS_VALUE ? std::numeric_limits<std::int64_t>::min()
                                                         : frame.best_effort_timestamp;
}

// Times of the stream's key frames from the demuxer's index (an MP4 states all of them
// up front); empty when the container builds its index only while reading.
std::vector<std::int64_t> key_frame_times(AVStream* stream) {
    std::vector<std::int64_t> times;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME)) times.push_back(entry->timestamp);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

VideoReader::VideoReader(const std::string& path, std::chrono::milliseconds time_limit)
    : input_(path, time_limit),
      stream_index_(input_.best_stream(AVMEDIA_TYPE_VIDEO)),
      packet_(make_packet()),
      shown_(make_frame()),
      ahead_(make_frame()),
      time_limit_(time_limit) {
    // Cover art in a sound file is a one-picture "stream", not a video.
    if (input_.stream(stream_index_)->disposition & AV_DISPOSITION_ATTACHED_PIC)
        throw MediaError("no video stream");
    decoder_ = input_.open_decoder(stream_index_, DECODER_THREADS);
    key_frames_ = key_frame_times(input_.stream(stream_index_));
    end_ts_ = ts_of(duration().value_or(0.0));
}

double VideoReader::frames_per_second() const {
    const AVRational rate =
        av_guess_frame_rate(input_.format(), input_.stream(stream_index_), nullptr);
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

std::optional<double> VideoReader::duration() const {
    const double seconds = input_.container_seconds();
    if (seconds > 0.0) return seconds;
    const AVStream& stream = *input_.stream(stream_index_);
    if (stream.duration > 0) return seconds_of(stream.duration, stream.time_base);
    return std::nullopt;
}

std::int64_t VideoReader::ts_of(double seconds) const {
    const AVStream& stream = *input_.stream(stream_index_);
    const double start = stream.start_time == AV_NOPTS_VALUE ? 0.0 : stream.start_time;
    // Clamped in floating point first: converting an out-of-range double is undefined.
    const double ts = std::clamp(start + seconds / av_q2d(stream.time_base), -9.0e18, 9.0e18);
    return static_cast<std::int64_t>(ts);
}

double VideoReader::seconds_at(std::int64_t ts) const {
    const AVStream& stream = *input_.stream(stream_index_);
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    return seconds_of(ts - std::min(start, ts), stream.time_base);
}

void VideoReader::check_time() const {
    if (std::chrono::steady_clock::now() - call_start_ > time_limit_)
        throw MediaError(
            fmt::format("decoding took longer than {:.1f} s", time_limit_.count() / 1000.0));
}

void VideoReader::seek_before(std::int64_t ts) {
    AVFormatContext* format = input_.format();
    if (av_seek_frame(format, stream_index_, ts, AVSEEK_FLAG_BACKWARD) < 0)
        check(av_seek_frame(format, stream_index_, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY),
              "cannot seek");
    avcodec_flush_buffers(decoder_.get());
    av_frame_unref(shown_.get());
    av_frame_unref(ahead_.get());
    have_ahead_ = at_end_ = drained_ = false;
}

bool VideoReader::decodes_on_to(std::int64_t target) const {
    if (!holds_picture(*shown_) || frame_ts(*shown_) > target) return false;
    const std::int64_t shown = frame_ts(*shown_);
    if (key_frames_.empty()) return seconds_at(target) - seconds_at(shown) < DECODE_ON_SECONDS;
    // Decoding on is never longer than seeking once the decoder is past the key frame a
    // seek would land on.
    const auto after = std::upper_bound(key_frames_.begin(), key_frames_.end(), target);
    return after == key_frames_.begin() || *std::prev(after) <= shown;
}

void VideoReader::send(AVPacket& packet, std::int64_t target) {
    // A frame followed by another at or before the target is never the one on screen,
    // so one that no other frame refers to need not be decoded at all.
    const bool passed_over = packet.pts != AV_NOPTS_VALUE && packet.duration > 0 &&
                             target < end_ts_ && packet.pts + packet.duration <= target;
    decoder_->skip_frame = passed_over ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    const int sent = avcodec_send_packet(decoder_.get(), &packet);
    // A damaged packet is skipped as players do; the frames after it may be fine.
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
        check(sent, "cannot decode");
}

bool VideoReader::next_frame(std::int64_t target) {
    while (!drained_) {
        check_time();
        const int received = avcodec_receive_frame(decoder_.get(), ahead_.get());
        if (received == 0) return have_ahead_ = true;
        if (received == AVERROR_EOF) {
            drained_ = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) check(received, "cannot decode");
        if (at_end_) {
            drained_ = true;  // the decoder wants input after being told the stream ended
            break;
        }
        if (!input_.read(packet_.get())) {
            at_end_ = true;
            check(avcodec_send_packet(decoder_.get(), nullptr), "cannot decode");
            continue;
        }
        if (packet_->stream_index == stream_index_) send(*packet_, target);
        av_packet_unref(packet_.get());
    }
    return false;
}

QImage VideoReader::frame_at(double seconds, QSize box) {
    return scaled(decoded_frame_at(seconds), box);
}

const AVFrame& VideoReader::decoded_frame_at(double seconds) {
    call_start_ = std::chrono::steady_clock::now();
    // A reader left open between calls (a preview resting on a frame) has not stalled.
    input_.touch();
    const std::int64_t target = ts_of(seconds);
    if (!decodes_on_to(target)) seek_before(target);
    for (;;) {
        if (have_ahead_) {
            if (frame_ts(*ahead_) > target) break;
            std::swap(shown_, ahead_);
            have_ahead_ = false;
        }
        if (!next_frame(target)) break;
    }
    if (holds_picture(*shown_)) return *shown_;
    if (have_ahead_) return *ahead_;  // asked for a time before the first frame
    throw MediaError("no video frames");
}

QImage VideoReader::last_frame(QSize box) {
    return frame_at(duration().value_or(0.0) + 3600.0, box);
}

QImage VideoReader::scaled(const AVFrame& frame, QSize box) {
    int shown_width = frame.width;
    const AVRational sar = frame.sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        shown_width = static_cast<int>(std::lround(frame.width * av_q2d(sar)));
    QSize size(std::max(1, shown_width), std::max(1, frame.height));
    if (!box.isEmpty()) size = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const int flags = size.width() * 2 <= frame.width ? SWS_AREA : SWS_BILINEAR;
    scaler_.reset(sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        size.width(), size.height(), AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr));
    if (!scaler_) throw MediaError("cannot convert the picture");
    // The stream's own colours: its matrix (BT.709 when an HD stream states none, as
    // players assume) and its range, or blues and reds come out shifted.
    const int matrix = frame.colorspace != AVCOL_SPC_UNSPECIFIED ? frame.colorspace
                       : frame.height >= 720                     ? SWS_CS_ITU709
                                                                 : SWS_CS_DEFAULT;
    sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(matrix),
                             frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) throw MediaError("not enough memory for the picture");
    std::uint8_t* planes[1] = {image.bits()};
    const int strides[1] = {static_cast<int>(image.bytesPerLine())};
    check(sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides),
          "cannot convert the picture");
    return image;
}

}  // namespace vf::av
