#include "audio/media_header_check.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "audio/media_decoder.h"
#include "media_fixture.h"
#include "support/test_support.h"
#include "support/wav_bytes.h"

namespace vf {
namespace {

using test::little_endian;
using test::pack_wav;
using test::WavFields;

// An RF64 file: "ds64" carries the data size, the 32-bit fields say "unknown".
std::string rf64_wav(std::uint64_t ds64_data_size, double seconds) {
    const std::string wav = pack_wav({.data_size = 0xFFFFFFFF, .seconds = seconds});
    const std::string ds64 = "ds64" + little_endian(28, 4) + little_endian(0, 8) +
                             little_endian(ds64_data_size, 8) + little_endian(0, 8) +
                             little_endian(0, 4);
    return "RF64" + little_endian(0xFFFFFFFF, 4) + "WAVE" + ds64 + wav.substr(12);
}

// fLaC and a STREAMINFO block claiming the given rate, channels and sample count.
std::string flac_header(std::uint32_t rate, int channels, std::uint64_t samples) {
    std::string info(18, '\0');
    const std::uint64_t packed = (std::uint64_t{rate} << 44) | (std::uint64_t(channels - 1) << 41) |
                                 (std::uint64_t{15} << 36) | samples;
    for (int i = 0; i < 8; ++i) info[10 + i] = static_cast<char>(packed >> (56 - 8 * i));
    return std::string("fLaC\x00\x00\x00\x22", 8) + info + std::string(16, '\0') + "audio";
}

TEST(MediaHeaderCheck, RefusesDamagedHeadersWithTheReason) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"huge rate", test::huge_rate_wav(), "sample rate 2147483647 Hz"},
        {"flipped tag", test::flipped_tag_wav(), "unrecognised header"},
        {"fmt size past the end", pack_wav({.fmt_size = 0x00200010}), "chunk \"fmt \" claims"},
        {"low rate", pack_wav({.sample_rate = 4000}), "sample rate 4000 Hz"},
        {"no channels", pack_wav({.channels = 0}), "0 channels"},
        {"nine channels", pack_wav({.channels = 9}), "9 channels"},
        {"12 bits", pack_wav({.bits = 12}), "12 bits per sample"},
        {"days of FLAC", flac_header(8000, 1, 1ull << 35), "hours of audio"},
        {"FLAC at 1 MHz", flac_header(1'000'000, 2, 100), "sample rate 1000000 Hz"},
        {"Ogg video",
         "OggS" + std::string(22, '\0') + "\x01\x1E" + "\x80theora" + std::string(40, '\0'),
         "no audio codec"},
        {"text", "this is not audio at all", "unrecognised header"},
        {"empty", "", "empty or too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath("narration.wav").toStdString();
        test::write_file(path, c.bytes);
        try {
            check_media_header(path);
            ADD_FAILURE() << "accepted";
        } catch (const MediaHeaderError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MediaHeaderCheck, AcceptsSoundHeadersWithTheirLength) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::string bytes;
        double seconds;
    } cases[] = {
        {"canonical", pack_wav({.seconds = 2.0}), 2.0},
        {"streaming sizes", pack_wav({.riff_size = 0xFFFFFFFF, .data_size = 0xFFFFFFFF}), 3.0},
        {"RF64", rf64_wav(32000, 1.0), 1.0},
        {"written to a pipe", pack_wav({.riff_size = 0x7FFFF024, .data_size = 0x7FFFF000}), 3.0},
        {"cut off: data past the end", pack_wav({.data_size = 1'000'000}), 3.0},
        {"cut off RF64", rf64_wav(1ull << 40, 1.0), 1.0},
        {"FLAC", flac_header(44100, 2, 88200), 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath("narration.wav").toStdString();
        test::write_file(path, c.bytes);
        const MediaHeader header = check_media_header(path);
        ASSERT_TRUE(header.seconds);
        EXPECT_NEAR(*header.seconds, c.seconds, 1e-9);
    }
}

// Every format the program offers for narration passes, as the real encoders write it.
TEST(MediaHeaderCheck, AcceptsEncodedNarration) {
    test::ensure_gui_app();
    test::MediaDir media;
    const std::string wav = media.tone_wav("tone.wav", 0.1, 0.5, 0.1);
    const struct {
        const char* name;
        QStringList options;
        MediaContainer container;
    } cases[] = {
        {"tone.mp3", {}, MediaContainer::mp3},  {"tone.m4a", {}, MediaContainer::mp4},
        {"tone.aac", {}, MediaContainer::aac},  {"tone.ogg", {}, MediaContainer::ogg},
        {"tone.opus", {}, MediaContainer::ogg}, {"tone.flac", {}, MediaContainer::flac},
    };
    EXPECT_EQ(check_media_header(wav).container, MediaContainer::wav);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = media.encode(wav, c.name, c.options);
        EXPECT_EQ(check_media_header(path).container, c.container);
    }
}

// The decoder is never handed a refused file: the error names it instead.
TEST(MediaHeaderCheck, DecoderRefusesDamagedNarrationNamingTheFile) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    for (const std::string& bytes : {test::huge_rate_wav(), test::flipped_tag_wav()}) {
        const std::string path = dir.filePath("narration.wav").toStdString();
        test::write_file(path, bytes);
        EXPECT_FALSE(audio_duration(path));
        try {
            decode_pcm(path);
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot decode " + path + ": ", 0), 0u)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace vf
