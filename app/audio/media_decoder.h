#pragma once
// Audio decoding through Qt Multimedia: whole files or streamed chunks of 32-bit float
// interleaved PCM at any rate that divides 48000 Hz.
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

// Qt is always asked for this rate; lower rates come from integer decimation.
inline constexpr int QT_DECODE_RATE = 48000;
// Longest wait for the next decoded buffer before a decode is given up.
inline constexpr int STALL_TIMEOUT_MS = 8000;

// A file that cannot be decoded: "Cannot decode {path}: {reason}".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a file synchronously on the calling thread (a local event loop runs there
// meanwhile). sample_rate must divide 48000, else std::invalid_argument. With on_chunk,
// each chunk goes to it as it arrives and the result is empty; otherwise all samples
// are returned. is_cancelled is polled as buffers arrive; cancelling returns normally
// with what was decoded so far. MP3 encoder priming and padding are removed, so every
// format starts at the first sample of the original audio.
SampleBuffer decode_pcm(const std::string& path, int sample_rate = 16000, int channels = 1,
                        const ChunkCallback& on_chunk = {},
                        const CancelPredicate& is_cancelled = {});

// Length in seconds: from the header of a PCM WAV file, otherwise by decoding. Absent
// (with an error log line) when the file cannot be decoded or holds no audio.
std::optional<double> audio_duration(const std::string& path);

}  // namespace vf
