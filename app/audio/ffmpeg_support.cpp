/*
 * Sets up FFmpeg's libraries once, with an allocation cap and log forwarding, and supplies owning
 * handles, error text and the check helper. InputFile opens only existing, non-empty regular files
 * through the file protocol and the accepted demuxers. Its interrupt callback aborts any blocking
 * library call once no progress has been made for the stall limit, and read and touch restart that
 * clock. open_decoder refuses codecs outside the two allow-lists and parameters out of range
 * before it opens a decoder.
 */
#include "audio/ffmpeg_support.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <span>

#include "audio/media_header_check.h"
#include "utils/log.h"

namespace vf::av {
namespace {

// Demuxer names as FFmpeg lists them; type detection may still guess any format, but
// opening fails unless it is one of these.
constexpr const char* ACCEPTED_FORMATS =
    "wav,w64,mp3,aac,flac,ogg,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,flv,mpeg,mpegts";

// open_decoder checks audio streams against this list and every other stream against the video
// list.
constexpr std::array ACCEPTED_AUDIO_CODECS = {
    AV_CODEC_ID_MP3,       AV_CODEC_ID_MP2,       AV_CODEC_ID_MP1,       AV_CODEC_ID_AAC,
    AV_CODEC_ID_VORBIS,    AV_CODEC_ID_OPUS,      AV_CODEC_ID_FLAC,      AV_CODEC_ID_ALAC,
    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE,
    AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_MULAW,
};

constexpr std::array ACCEPTED_VIDEO_CODECS = {
    AV_CODEC_ID_H264,       AV_CODEC_ID_HEVC,   AV_CODEC_ID_MPEG4,  AV_CODEC_ID_MPEG2VIDEO,
    AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_VP8,    AV_CODEC_ID_VP9,    AV_CODEC_ID_AV1,
    AV_CODEC_ID_MJPEG,      AV_CODEC_ID_PRORES, AV_CODEC_ID_THEORA, AV_CODEC_ID_WMV3,
    AV_CODEC_ID_VC1,        AV_CODEC_ID_FLV1,
};

constexpr int MAX_VIDEO_SIDE = 8192;
// No single buffer a file may make the libraries allocate is larger: an 8K frame in
// 32-bit colour is 256 MiB.
constexpr size_t MAX_ALLOCATION = size_t{512} << 20;

bool accepted(std::span<const AVCodecID> list, AVCodecID id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// FFmpeg's own diagnostics go to our log at debug level: the user sees our message,
// the log keeps the library's detail for a bug report.
void forward_log(void* avcl, int level, const char* format, va_list args) {
    // FFmpeg levels rise as severity falls, so this keeps warnings and anything more serious.
    if (level > AV_LOG_WARNING) return;
    std::array<char, 1024> line{};
    // Starting with 1 lets FFmpeg put its context prefix at the front of the line.
    int print_prefix = 1;
    av_log_format_line2(avcl, level, format, args, line.data(), static_cast<int>(line.size()),
                        &print_prefix);
    // A line longer than the buffer arrives cut short at 1023 characters.
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) get_logger("velnor-fenzo.audio")->debug("ffmpeg: {}", text);
}

void check_audio_parameters(const AVCodecParameters& p) {
    // The bounds are applied to the stream's stated parameters before any decoder is created.
    if (p.sample_rate < MIN_SAMPLE_RATE || p.sample_rate > MAX_SAMPLE_RATE)
        throw MediaError(fmt::format("sample rate {} Hz is outside {}-{} Hz", p.sample_rate,
                                     MIN_SAMPLE_RATE, MAX_SAMPLE_RATE));
    if (p.ch_layout.nb_channels < 1 || p.ch_layout.nb_channels > MAX_CHANNELS)
        throw MediaError(
            fmt::format("{} channels (1-{} supported)", p.ch_layout.nb_channels, MAX_CHANNELS));
}

void check_video_parameters(const AVCodecParameters& p) {
    if (p.width < 1 || p.height < 1 || p.width > MAX_VIDEO_SIDE || p.height > MAX_VIDEO_SIDE)
        throw MediaError(fmt::format("video size {}x{} is outside 1-{} pixels a side", p.width,
                                     p.height, MAX_VIDEO_SIDE));
}

}  // namespace

PacketHandle make_packet() {
    PacketHandle packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

FrameHandle make_frame() {
    FrameHandle frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

std::string error_text(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    // A code FFmpeg has no text for is shown by its number.
    if (av_strerror(code, text.data(), text.size()) < 0) return fmt::format("error {}", code);
    return text.data();
}

int check(int code, const char* what) {
    // Non-negative results pass through, so callers can use counts such as the one swr_convert
    // returns.
    if (code < 0) throw MediaError(fmt::format("{}: {}", what, error_text(code)));
    return code;
}

void set_up_library_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        // This caps each single allocation the libraries make; call_once keeps concurrent first
        // openings from doing it twice.
        av_max_alloc(MAX_ALLOCATION);
        av_log_set_callback(forward_log);
    });
}

double seconds_of(std::int64_t ts, AVRational time_base) {
    return static_cast<double>(ts) * av_q2d(time_base);
}

InputFile::InputFile(const std::string& path, std::chrono::milliseconds stall)
    : stall_(stall), last_progress_(std::chrono::steady_clock::now()) {
    set_up_library_once();
    std::error_code error;
    // The error_code overloads make filesystem failures show up as these refusals rather than
    // exceptions.
    if (path.empty() || !std::filesystem::exists(path, error)) throw MediaError("no such file");
    if (!std::filesystem::is_regular_file(path, error)) throw MediaError("not a regular file");
    if (std::filesystem::file_size(path, error) == 0) throw MediaError("the file is empty");

    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    // The demuxer keeps this pointer, which is why InputFile cannot be copied or moved.
    context->interrupt_callback = {&InputFile::interrupt, this};
    AVDictionary* options = nullptr;
    // Only the file protocol is allowed, and only the listed demuxers may open it.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", ACCEPTED_FORMATS, 0);
    // The "file:" prefix keeps a name with a colon from being read as another protocol.
    const int opened = avformat_open_input(&context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {  // the context is freed by the failed call
        // Data the demuxers cannot recognise is reported as an unsupported file, and every other
        // failure keeps FFmpeg's own text.
        if (opened == AVERROR_INVALIDDATA || opened == AVERROR(EINVAL))
            throw MediaError("not a media file this program reads");
        throw MediaError(error_text(opened));
    }
    format_.reset(context);
    // Stream probing may read many packets, so it starts with a fresh stall clock.
    touch();
    check(avformat_find_stream_info(context, nullptr), "cannot read the streams");
    const double seconds = container_seconds();
    // The container's claimed length is checked before any decoding starts; an unstated length
    // (-1) passes.
    if (seconds > MAX_MEDIA_SECONDS)
        throw MediaError(fmt::format("the file claims {:.0f} hours", seconds / 3600.0));
}

int InputFile::interrupt(void* self) {
    const auto* file = static_cast<InputFile*>(self);
    // Returning 1 makes the blocked library call give up, and read() reports that as a stall.
    return std::chrono::steady_clock::now() - file->last_progress_ > file->stall_ ? 1 : 0;
}

void InputFile::touch() {
    last_progress_ = std::chrono::steady_clock::now();
}

int InputFile::best_stream(AVMediaType type) const {
    // When no stream of that type exists, the index comes back negative.
    const int index = av_find_best_stream(format_.get(), type, -1, -1, nullptr, 0);
    if (index >= 0) return index;
    throw MediaError(type == AVMEDIA_TYPE_VIDEO ? "no video stream" : "no audio stream");
}

CodecHandle InputFile::open_decoder(int stream_index, int threads) const {
    const AVCodecParameters& params = *stream(stream_index)->codecpar;
    const bool audio = params.codec_type == AVMEDIA_TYPE_AUDIO;
    // Any stream that is not audio is checked against the video list.
    const std::span<const AVCodecID> codecs =
        audio ? std::span<const AVCodecID>(ACCEPTED_AUDIO_CODECS) : ACCEPTED_VIDEO_CODECS;
    if (!accepted(codecs, params.codec_id))
        throw MediaError(fmt::format("{} codec \"{}\" is not one this program reads",
                                     audio ? "audio" : "video", avcodec_get_name(params.codec_id)));
    if (audio)
        check_audio_parameters(params);
    else
        check_video_parameters(params);
    const AVCodec* codec = avcodec_find_decoder(params.codec_id);
    if (!codec)
        throw MediaError(fmt::format("no decoder for \"{}\"", avcodec_get_name(params.codec_id)));
    CodecHandle decoder(avcodec_alloc_context3(codec));
    if (!decoder) throw std::bad_alloc();
    check(avcodec_parameters_to_context(decoder.get(), &params), "cannot decode");
    // The decoder needs the stream's time base to interpret packet timestamps.
    decoder->pkt_timebase = stream(stream_index)->time_base;
    decoder->thread_count = threads;
    check(avcodec_open2(decoder.get(), codec, nullptr), "cannot decode");
    return decoder;
}

bool InputFile::read(AVPacket* packet) {
    const int result = av_read_frame(format_.get(), packet);
    if (result == AVERROR_EOF) return false;
    // AVERROR_EXIT is what a read returns after the interrupt callback fired.
    if (result == AVERROR_EXIT) throw MediaError("reading stalled");
    check(result, "cannot read");
    // Each packet read counts as progress for the stall deadline.
    touch();
    return true;
}

double InputFile::container_seconds() const {
    // The duration is in AV_TIME_BASE units (microseconds), so 90000000 gives 90 seconds.
    if (format_->duration == AV_NOPTS_VALUE || format_->duration < 0) return -1.0;
    return static_cast<double>(format_->duration) / AV_TIME_BASE;
}

}  // namespace vf::av
