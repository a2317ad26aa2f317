#pragma once
// WAV files packed field by field, so tests can write headers no encoder would: the
// damaged narrations the header check must refuse before any decoder sees them.
#include <cstdint>
#include <string>

namespace vf::test {

struct WavFields {
    std::string riff_tag = "RIFF";
    std::uint32_t riff_size = 0;  // 0: the true size
    std::uint32_t fmt_size = 16;
    std::uint16_t format_tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 16000;
    std::uint16_t bits = 16;
    std::uint32_t data_size = 0;  // 0: the true size
    double seconds = 3.0;         // of a 440 Hz tone, written at 16000 Hz mono 16-bit
};

// Little-endian bytes of value, width bytes wide.
std::string little_endian(std::uint64_t value, int width);

// A 44-byte header from the fields (byte rate and block size derived from them) over
// seconds of sound.
std::string pack_wav(const WavFields& fields);

// The two narrations that used to end the program: a sample rate of 0x7FFFFFFF with a
// RIFF size of 0xFFFFFFFF, and a bit-flipped RIFF tag ("RIFN") and fmt size (0x00200010).
std::string huge_rate_wav();
std::string flipped_tag_wav();

}  // namespace vf::test
