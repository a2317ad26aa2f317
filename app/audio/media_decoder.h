#pragma once
// Audio decoding on FFmpeg's libraries: whole files or streamed chunks of 32-bit float
// interleaved PCM at any rate and channel count.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vf {

// Interleaved 32-bit float samples, nominally -1 ... 1 (not clamped after filtering).
using SampleBuffer = std::vector<float>;
using ChunkCallback = std::function<void(const SampleBuffer&)>;
using CancelPredicate = std::function<bool()>;

// Output rates a caller may ask for: a waveform needs far less than speech.
inline constexpr int MIN_OUTPUT_RATE = 1000;
inline constexpr int MAX_OUTPUT_RATE = 384000;
inline constexpr int MAX_OUTPUT_CHANNELS = 8;

// A file that cannot be decoded: "Cannot decode {path}: {reason}".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a file synchronously on the calling thread, converting to the given rate and
// channel count (outside MIN/MAX_OUTPUT_RATE or 1-8 channels: std::invalid_argument).
// With on_chunk, each chunk goes to it as it is decoded and the result is empty;
// otherwise all samples are returned. is_cancelled is polled before the first chunk and
// after every one; cancelling returns normally with what was decoded so far. Encoder
// priming and padding are removed where the container records them, so every format
// starts at the first sample of the original audio.
SampleBuffer decode_pcm(const std::string& path, int sample_rate = 16000, int channels = 1,
                        const ChunkCallback& on_chunk = {},
                        const CancelPredicate& is_cancelled = {});

// Length in seconds: from the header of a PCM WAV file, otherwise by decoding. Absent
// (with an error log line) when the file cannot be decoded or holds no audio.
std::optional<double> audio_duration(const std::string& path);

// The exact decoded length in seconds; throws DecodeError like decode_pcm.
double decoded_seconds(const std::string& path);

}  // namespace vf
