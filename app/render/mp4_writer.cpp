/*
 * Writes an MP4 of H.264 video and, optionally, AAC sound through FFmpeg. The constructor opens
 * the encoders and streams and writes the header. All sound must come first through add_audio,
 * because the first picture (prepare_picture or prepare_decoded) ends it. show_prepared then shows
 * each prepared picture for some number of frames, encoding it as one or more long frames whose
 * durations are remembered by pts. Sound packets are held and written just before the first video
 * packet whose decode time reaches them, and finish flushes both streams and writes the trailer.
 */
#include "render/mp4_writer.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <limits>

namespace vf::render {

using av::check;
using av::MediaError;

namespace {

// The fastest libx264 preset whose files stay small for mostly still pictures.
constexpr const char* X264_PRESET = "veryfast";
constexpr int AUDIO_BIT_RATE = 160000;
// A key frame at least every few seconds keeps seeking in a player quick.
constexpr int KEY_FRAME_SECONDS = 4;

}  // namespace

// Closes the file only if it was opened, then frees the context.
void Mp4Writer::OutputCloser::operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
}

Mp4Writer::Mp4Writer(const std::string& path, const VideoSettings& video, bool with_audio)
    : packet_(av::make_packet()) {
    av::set_up_library_once();
    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str()),
          "cannot prepare an MP4 file");
    // Owned from here on, so any later check that throws frees the context and closes the file if
    // it is open.
    output_.reset(output);
    open_video(video);
    if (with_audio)
        open_audio();
    else
        audio_ended_ = true;
    check(avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
    AVDictionary* options = nullptr;
    // faststart moves the index to the front of the file when the trailer is written, so playback
    // can start before the whole file is read.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int opened = avformat_write_header(output_.get(), &options);
    // Freed before the check, so a failure does not leak the dictionary.
    av_dict_free(&options);
    check(opened, "cannot write the MP4 header");
}

Mp4Writer::~Mp4Writer() = default;

void Mp4Writer::open_video(const VideoSettings& video) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) throw MediaError("this FFmpeg has no H.264 encoder (libx264)");
    video_encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = video_encoder_.get();
    c->width = video.size.width();
    c->height = video.size.height();
    // One tick per frame: a pts counts frames, and a still shown for n frames advances it by n.
    c->time_base = AVRational{1, video.fps};
    c->framerate = AVRational{video.fps, 1};
    // One second of frames; show_prepared splits longer showings into pieces no longer than this.
    longest_frame_ = video.fps;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = video.fps * KEY_FRAME_SECONDS;
    // Frames of a still last as long as the still, and B-frames would reorder them
    // across cuts: decode order equals display order.
    c->max_b_frames = 0;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // Zero lets the encoder choose its own thread count.
    c->thread_count = 0;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", X264_PRESET, 0);
    av_dict_set_int(&options, "crf", video.crf, 0);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    check(opened, "cannot start the H.264 encoder");

    video_stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!video_stream_) throw MediaError("cannot add a video stream");
    check(avcodec_parameters_from_context(video_stream_->codecpar, c), "video stream parameters");
    // This starts equal to the codec's time base, but the muxer may change it when the header is
    // written, which is why write_packet rescales every packet.
    video_stream_->time_base = c->time_base;
    video_stream_->avg_frame_rate = c->framerate;

    // Same size in and out, so only the pixel format and the colours change.
    scaler_.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_RGB32, c->width, c->height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_) throw MediaError("cannot convert pictures for the encoder");
    // Full-range RGB in, limited-range BT.709 out, as the stream declares.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Source range 1 is full and destination 0 is limited; brightness 0 and contrast and
    // saturation of 1 << 16 leave the picture otherwise unchanged.
    sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    picture_ = av::make_frame();
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    // One picture buffer serves every frame; av_frame_make_writable before each fill copies it if
    // the encoder still holds a reference.
    check(av_frame_get_buffer(picture_.get(), 0), "cannot allocate a picture");
}

void Mp4Writer::open_audio() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw MediaError("this FFmpeg has no AAC encoder");
    audio_encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio_encoder_.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = AUDIO_RATE;
    av_channel_layout_default(&c->ch_layout, AUDIO_CHANNELS);
    c->bit_rate = AUDIO_BIT_RATE;
    c->time_base = AVRational{1, AUDIO_RATE};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "cannot start the AAC encoder");

    audio_stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!audio_stream_) throw MediaError("cannot add a sound stream");
    check(avcodec_parameters_from_context(audio_stream_->codecpar, c), "sound stream parameters");
    audio_stream_->time_base = c->time_base;

    audio_frame_ = av::make_frame();
    audio_frame_->format = c->sample_fmt;
    audio_frame_->sample_rate = c->sample_rate;
    // frame_size is the number of samples per channel the encoder wants in each frame, and
    // add_audio cuts the sound to that length.
    audio_frame_->nb_samples = c->frame_size;
    check(av_channel_layout_copy(&audio_frame_->ch_layout, &c->ch_layout), "sound layout");
    check(av_frame_get_buffer(audio_frame_.get(), 0), "cannot allocate sound");
}

void Mp4Writer::add_audio(std::span<const float> samples) {
    if (audio_ended_) throw std::logic_error("sound given after the pictures");
    // Samples arrive interleaved, one value per channel for each instant; anything short of a
    // whole frame waits in audio_pending_ for the next call.
    audio_pending_.insert(audio_pending_.end(), samples.begin(), samples.end());
    // With a frame_size of 1024 and 2 channels a block is 2048 floats, so 5000 floats make two
    // frames and leave 904.
    const size_t block = static_cast<size_t>(audio_encoder_->frame_size) * AUDIO_CHANNELS;
    size_t used = 0;
    while (audio_pending_.size() - used >= block) {
        encode_audio_frame(audio_pending_.data() + used, audio_encoder_->frame_size);
        used += block;
    }
    // Erased once after the loop rather than after each block.
    audio_pending_.erase(audio_pending_.begin(), audio_pending_.begin() + used);
}

void Mp4Writer::encode_audio_frame(const float* samples, int count) {
    check(av_frame_make_writable(audio_frame_.get()), "cannot allocate sound");
    audio_frame_->nb_samples = count;
    for (int channel = 0; channel < AUDIO_CHANNELS; ++channel) {
        auto* plane = reinterpret_cast<float*>(audio_frame_->data[channel]);
        // Splits the interleaved input into the planar layout that FLTP needs.
        for (int i = 0; i < count; ++i) plane[i] = samples[i * AUDIO_CHANNELS + channel];
    }
    audio_frame_->pts = audio_pts_;
    // The sound's pts counts samples, matching its 1/AUDIO_RATE time base.
    audio_pts_ += count;
    check(avcodec_send_frame(audio_encoder_.get(), audio_frame_.get()), "cannot encode the sound");
    receive_audio();
}

void Mp4Writer::receive_audio() {
    // Packets are held rather than written, so write_held_audio can place them in order among the
    // video packets.
    for (;;) {
        av::PacketHandle packet = av::make_packet();
        const int got = avcodec_receive_packet(audio_encoder_.get(), packet.get());
        // EAGAIN means the encoder needs more input and EOF that its flush is complete; both end
        // this round.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        check(got, "cannot encode the sound");
        held_audio_.push_back(std::move(packet));
    }
}

void Mp4Writer::end_audio() {
    if (audio_ended_) return;
    audio_ended_ = true;
    const int left = static_cast<int>(audio_pending_.size() / AUDIO_CHANNELS);
    if (left > 0) {
        // The last block is padded with silence unless the encoder takes a short one.
        if (!(audio_encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            audio_pending_.resize(static_cast<size_t>(audio_encoder_->frame_size) * AUDIO_CHANNELS,
                                  0.0f);
        // After padding, the count is the full frame_size; otherwise it is just the samples left.
        encode_audio_frame(audio_pending_.data(),
                           static_cast<int>(audio_pending_.size() / AUDIO_CHANNELS));
    }
    audio_pending_.clear();
    // A null frame starts the flush, and the receive after it collects every remaining packet up
    // to EOF.
    check(avcodec_send_frame(audio_encoder_.get(), nullptr), "cannot finish the sound");
    receive_audio();
}

void Mp4Writer::prepare_picture(const QImage& picture) {
    // The first picture ends the sound, encoding and flushing any pending samples before video
    // starts; later calls return at once.
    end_audio();
    // The scaler was built for exactly this size and RGB32, so nothing else is accepted.
    if (picture.size() != QSize(picture_->width, picture_->height) ||
        picture.format() != QImage::Format_RGB32)
        throw std::logic_error("picture not in the frame's size and format");
    check(av_frame_make_writable(picture_.get()), "cannot allocate a picture");
    const std::uint8_t* source[] = {picture.constBits()};
    const int stride[] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(scaler_.get(), source, stride, 0, picture.height(), picture_->data,
              picture_->linesize);
}

void Mp4Writer::prepare_decoded(const AVFrame& frame) {
    end_audio();
    // Decoded frames differ in size, pixel format and range, so their scaler is rebuilt only when
    // one of these four changes.
    const bool full_range = frame.color_range == AVCOL_RANGE_JPEG;
    const std::tuple shape{frame.width, frame.height, frame.format, full_range};
    if (!decoded_scaler_ || shape != decoded_shape_) {
        decoded_scaler_.reset(sws_getContext(
            frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), picture_->width,
            picture_->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!decoded_scaler_) throw MediaError("cannot convert the video's pictures");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // The source range follows the frame's flag, and the output stays limited-range.
        sws_setColorspaceDetails(decoded_scaler_.get(), bt709, full_range ? 1 : 0, bt709, 0, 0,
                                 1 << 16, 1 << 16);
        decoded_shape_ = shape;
    }
    check(av_frame_make_writable(picture_.get()), "cannot allocate a picture");
    sws_scale(decoded_scaler_.get(), frame.data, frame.linesize, 0, frame.height, picture_->data,
              picture_->linesize);
}

void Mp4Writer::show_prepared(std::int64_t frames) {
    while (frames > 0) {
        // At 25 fps, 60 frames go out as pieces of 25, 25, 9 and 1: no piece exceeds one second,
        // and the last frame is always encoded on its own.
        const std::int64_t now = frames > 1 ? std::min(frames - 1, longest_frame_) : 1;
        encode_picture(now);
        frames -= now;
    }
}

void Mp4Writer::encode_picture(std::int64_t frames) {
    picture_->pts = next_pts_;
    // The duration is stored by pts because its packet leaves the encoder later, possibly after
    // other pictures.
    video_durations_[next_pts_] = frames;
    next_pts_ += frames;
    drain_video(picture_.get());
}

void Mp4Writer::drain_video(const AVFrame* frame) {
    check(avcodec_send_frame(video_encoder_.get(), frame), "cannot encode the video");
    for (;;) {
        const int got = avcodec_receive_packet(video_encoder_.get(), packet_.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        check(got, "cannot encode the video");
        // Held sound up to this packet's decode time is written first, so the file carries both
        // streams in time order.
        write_held_audio(av::seconds_of(packet_->dts, video_encoder_->time_base));
        if (const auto found = video_durations_.find(packet_->pts);
            found != video_durations_.end()) {
            packet_->duration = found->second;
            video_durations_.erase(found);
        }
        write_packet(packet_.get(), video_stream_, video_encoder_->time_base);
    }
}

void Mp4Writer::write_held_audio(double until_seconds) {
    while (!held_audio_.empty() &&
           av::seconds_of(held_audio_.front()->dts, audio_encoder_->time_base) <= until_seconds) {
        write_packet(held_audio_.front().get(), audio_stream_, audio_encoder_->time_base);
        held_audio_.pop_front();
    }
}

void Mp4Writer::write_packet(AVPacket* packet, AVStream* stream, AVRational codec_base) {
    // Converts from the encoder's time base to the stream's, which the muxer may have changed.
    av_packet_rescale_ts(packet, codec_base, stream->time_base);
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(output_.get(), packet), "cannot write the file");
}

void Mp4Writer::finish() {
    end_audio();
    // A null frame flushes the video encoder, writing the last packets and any sound they reach.
    drain_video(nullptr);
    // Infinity writes every sound packet still held, including those that come after the last
    // picture.
    write_held_audio(std::numeric_limits<double>::infinity());
    check(av_write_trailer(output_.get()), "cannot finish the MP4 file");
    // Checked on its own because buffered data is written on closing and can fail there;
    // avio_closep also leaves pb null, so the closer skips it.
    check(avio_closep(&output_->pb), "cannot finish the MP4 file");
}

}  // namespace vf::render
