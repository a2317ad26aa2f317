#include "support/wav_bytes.h"

#include <cmath>
#include <numbers>

namespace vf::test {

std::string little_endian(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string pack_wav(const WavFields& f) {
    constexpr int SOUND_RATE = 16000;
    std::string sound;
    const int frames = static_cast<int>(f.seconds * SOUND_RATE);
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / SOUND_RATE);
        sound += little_endian(static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)), 2);
    }
    const std::uint32_t block = f.channels * (f.bits / 8u);
    const auto data_size = f.data_size ? f.data_size : static_cast<std::uint32_t>(sound.size());
    const auto riff_size =
        f.riff_size ? f.riff_size : 36u + static_cast<std::uint32_t>(sound.size());
    return f.riff_tag + little_endian(riff_size, 4) + "WAVEfmt " + little_endian(f.fmt_size, 4) +
           little_endian(f.format_tag, 2) + little_endian(f.channels, 2) +
           little_endian(f.sample_rate, 4) +
           little_endian(std::uint64_t{f.sample_rate} * block, 4) + little_endian(block, 2) +
           little_endian(f.bits, 2) + "data" + little_endian(data_size, 4) + sound;
}

std::string huge_rate_wav() {
    return pack_wav({.riff_size = 0xFFFFFFFF, .sample_rate = 0x7FFFFFFF});
}

std::string flipped_tag_wav() {
    return pack_wav({.riff_tag = "RIFN", .fmt_size = 0x00200010});
}

}  // namespace vf::test
