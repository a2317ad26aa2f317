#pragma once
// Canonical 16-bit PCM WAV writing and reading the length of PCM WAV files from their
// header.
#include <QSaveFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vf {

// Writes a 16-bit PCM WAV file piece by piece, so long audio never has to be held in
// memory. Samples go to a temporary file beside the target, which replaces the target
// only on finish(); an unfinished writer leaves the target untouched. Failures throw
// std::runtime_error naming the path.
class WavWriter {
public:
    WavWriter(const std::string& path, int sample_rate, int channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Interleaved samples, clamped to -1 ... 1 and truncated toward zero after scaling by
    // 32767, so -1.0 is stored as -32767.
    void append(std::span<const float> samples);
    // Completes the header with the data size and puts the file in place.
    void finish();

    std::uint64_t frames_written() const { return data_bytes_ / (2u * channels_); }

private:
    void write_header(std::uint32_t data_bytes);
    [[noreturn]] void fail(const std::string& what) const;

    std::string path_;
    int sample_rate_;
    unsigned channels_;
    std::uint64_t data_bytes_ = 0;
    std::unique_ptr<QSaveFile> file_;
};

// Writes a whole sample buffer as a canonical PCM WAV file (44-byte header).
void write_wav(const std::string& path, std::span<const float> samples, int sample_rate,
               int channels);

// The duration of an uncompressed integer PCM WAV file from its header alone; absent for
// compressed or floating-point WAV files, damaged or truncated headers and a zero rate.
std::optional<double> pcm_wav_duration(const std::string& path);

}  // namespace vf
