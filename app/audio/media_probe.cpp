#include "audio/media_probe.h"

#include <fmt/format.h>

#include "audio/ffmpeg_support.h"
#include "audio/media_decoder.h"
#include "audio/video_reader.h"

namespace vf {
namespace {

std::optional<AudioStreamInfo> audio_of(const av::InputFile& input) {
    const int index = av_find_best_stream(input.format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return std::nullopt;
    const AVCodecParameters& p = *input.stream(index)->codecpar;
    return AudioStreamInfo{avcodec_get_name(p.codec_id), p.sample_rate, p.ch_layout.nb_channels};
}

std::optional<VideoStreamInfo> video_of(const av::InputFile& input) {
    const int index = av_find_best_stream(input.format(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (input.stream(index)->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return std::nullopt;
    AVStream* stream = input.stream(index);
    const AVRational rate = av_guess_frame_rate(input.format(), stream, nullptr);
    return VideoStreamInfo{avcodec_get_name(stream->codecpar->codec_id), stream->codecpar->width,
                           stream->codecpar->height,
                           rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0};
}

}  // namespace

MediaInfo probe_media(const std::string& path) {
    MediaInfo info;
    try {
        const av::InputFile input(path);
        info.container = input.format()->iformat->name;
        info.audio = audio_of(input);
        info.video = video_of(input);
        info.seconds = std::max(0.0, input.container_seconds());
    } catch (const av::MediaError& e) {
        throw DecodeError(fmt::format("Cannot decode {}: {}", path, e.what()));
    }
    if (!info.audio && !info.video)
        throw DecodeError(fmt::format("Cannot decode {}: no audio or video stream", path));
    // A container's length is an estimate for MP3 and ADTS; decoding gives it exactly
    // and shows at once whether the sound decodes at all.
    if (!info.video) {
        info.seconds = decoded_seconds(path);
        return info;
    }
    // A video whose first frame does not decode is no use to a draft either.
    try {
        av::VideoReader(path).frame_at(0.0, QSize(64, 64));
    } catch (const av::MediaError& e) {
        throw DecodeError(fmt::format("Cannot decode {}: {}", path, e.what()));
    }
    return info;
}

}  // namespace vf
