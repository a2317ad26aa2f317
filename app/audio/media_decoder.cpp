#include "audio/media_decoder.h"

#include <fmt/format.h>

#include <filesystem>

#include "audio/audio_reader.h"
#include "audio/media_header_check.h"
#include "audio/split_decode.h"
#include "audio/wav_file.h"
#include "utils/log.h"

namespace vf {
namespace {

// Runs work on a file that passed the header check, turning every reason it is refused
// into one DecodeError naming the file.
template <typename Work>
auto with_checked_file(const std::string& path, Work work) {
    try {
        // Before any decoder or type detection sees the file: see the header check.
        check_media_header(path);
        return work();
    } catch (const MediaHeaderError& e) {
        throw DecodeError(fmt::format("Cannot decode {}: {}", path, e.what()));
    } catch (const av::MediaError& e) {
        throw DecodeError(fmt::format("Cannot decode {}: {}", path, e.what()));
    }
}

bool is_special(const std::string& path) {
    std::error_code error;
    return path.empty() ||
           (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error));
}

}  // namespace

SampleBuffer decode_pcm(const std::string& path, int sample_rate, int channels,
                        const ChunkCallback& on_chunk, const CancelPredicate& is_cancelled) {
    if (sample_rate < MIN_OUTPUT_RATE || sample_rate > MAX_OUTPUT_RATE)
        throw std::invalid_argument(fmt::format("sample_rate must be {}-{} Hz, got {}",
                                                MIN_OUTPUT_RATE, MAX_OUTPUT_RATE, sample_rate));
    if (channels < 1 || channels > MAX_OUTPUT_CHANNELS)
        throw std::invalid_argument(
            fmt::format("channels must be 1-{}, got {}", MAX_OUTPUT_CHANNELS, channels));
    // Opening a pipe would wait for a writer; a folder is no file at all.
    if (is_special(path))
        throw DecodeError(fmt::format("Cannot decode {}: not a regular file", path));
    const auto cancelled = [&is_cancelled] { return is_cancelled && is_cancelled(); };
    if (cancelled()) return {};

    return with_checked_file(path, [&] {
        // Chunks must arrive in order as they are decoded, so only a whole result splits.
        if (!on_chunk) {
            if (auto whole = av::decode_in_halves(path, sample_rate, channels, is_cancelled))
                return std::move(*whole);
        }
        av::AudioReader reader(path);
        av::AudioConverter converter(sample_rate, channels);
        SampleBuffer collected;
        if (!on_chunk)
            collected.reserve(av::output_room(av::stated_seconds(reader.input(), reader.stream()),
                                              sample_rate, channels));
        SampleBuffer chunk;
        const auto pass_on = [&](std::span<const float> samples) {
            if (samples.empty()) return;
            if (on_chunk) {
                chunk.assign(samples.begin(), samples.end());
                on_chunk(chunk);
            } else {
                collected.insert(collected.end(), samples.begin(), samples.end());
            }
        };
        bool stopped = false;
        reader.for_each_frame([&](const AVFrame& frame) {
            pass_on(converter.convert(frame));
            stopped = cancelled();
            return !stopped;
        });
        if (!stopped) pass_on(converter.drain());
        return collected;
    });
}

double decoded_seconds(const std::string& path) {
    if (is_special(path))
        throw DecodeError(fmt::format("Cannot decode {}: not a regular file", path));
    return with_checked_file(path, [&] {
        av::AudioReader reader(path);
        double seconds = 0.0;
        // Summed frame by frame: a stream may change its rate midway.
        reader.for_each_frame([&seconds](const AVFrame& frame) {
            seconds += static_cast<double>(frame.nb_samples) / frame.sample_rate;
            return true;
        });
        return seconds;
    });
}

std::optional<double> audio_duration(const std::string& path) {
    try {
        const MediaHeader header = check_media_header(path);
        if (header.container == MediaContainer::wav) {
            if (auto seconds = pcm_wav_duration(path)) return seconds;
        }
        const double seconds = decoded_seconds(path);
        if (seconds <= 0.0) return std::nullopt;
        return seconds;
    } catch (const MediaHeaderError& e) {
        get_logger("velnor-fenzo.audio")->error("Cannot decode {}: {}", path, e.what());
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.audio")->error("{}", e.what());
    }
    return std::nullopt;
}

}  // namespace vf
