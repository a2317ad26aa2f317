/*
 * Checks the WAV writer's 44-byte header and its float-to-16-bit conversion. Also checks that a
 * `WavWriter` dropped before `finish()` leaves an existing file untouched. Finally,
 * `pcm_wav_duration` must give a length only for complete integer-PCM headers. The two helpers
 * copy raw values from fixed byte offsets in host byte order.
 */
#include "audio/wav_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "media_fixture.h"
#include "support/test_support.h"

namespace {

// Samples start right after the 44-byte header, two bytes each; `index` counts samples across all
// channels, not frames.
std::int16_t sample_at(const std::string& bytes, size_t index) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * index, 2);
    return v;
}

std::uint32_t u32_at(const std::string& bytes, size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST(WavFile, WritesCanonicalPcm) {
    vf::test::MediaDir dir;
    const std::string path = dir.path("out.wav");
    // Six stereo samples make three frames, so the data chunk is 12 bytes.
    vf::write_wav(path, std::vector<float>{1.0f, -1.0f, 0.5f, 2.0f, -3.0f, -0.5f}, 22050, 2);
    const std::string bytes = vf::test::read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size is the 36 header bytes after it plus the data size: 36 + 12 = 48.
    EXPECT_EQ(u32_at(bytes, 4), 36u + 12u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32_at(bytes, 16), 16u);
    EXPECT_EQ(u32_at(bytes, 24), 22050u);
    // Byte rate = 22050 frames × 2 channels × 2 bytes = 88200.
    EXPECT_EQ(u32_at(bytes, 28), 22050u * 4u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32_at(bytes, 40), 12u);
    // Values are scaled by 32767 and clamped, so 2.0 gives 32767 and -3.0 gives -32767. 0.5 gives
    // 16383, since 16383.5 is truncated.
    const std::int16_t expected[] = {32767, -32767, 16383, 32767, -32767, -16383};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(sample_at(bytes, i), expected[i]) << i;
    EXPECT_DOUBLE_EQ(*vf::pcm_wav_duration(path), 3.0 / 22050);
}

TEST(WavFile, FailedWriteLeavesTargetAlone) {
    vf::test::MediaDir dir;
    const std::string path = dir.write("keep.wav", "old contents");
    {
        vf::WavWriter writer(path, 8000, 1);
        // The writer is destroyed without `finish()`, so the old file must survive.
        writer.append(std::vector<float>(100, 0.1f));
        // destroyed without finish(), as when a later input fails to decode
    }
    EXPECT_EQ(vf::test::read_file(path), "old contents");
    // A target in a folder that does not exist makes `write_wav` throw.
    EXPECT_THROW(vf::write_wav(dir.path("missing/folder/x.wav"), {}, 8000, 1), std::runtime_error);
}

TEST(WavFile, DurationFromHeaderOnlyForIntegerPcm) {
    vf::test::MediaDir dir;
    // 44101 frames at 44100 Hz: the header gives the exact length.
    const std::string pcm16 = dir.path("pcm16.wav");
    vf::test::run_tool("sox", {"-r", "44100", "-c", "2", "-n", "-b", "16",
                               QString::fromStdString(pcm16), "synth", "44101s", "sine", "300"});
    // 44101 frames / 44100 Hz, read exactly from the header.
    EXPECT_DOUBLE_EQ(*vf::pcm_wav_duration(pcm16), 44101.0 / 44100.0);
    const std::string pcm24 = dir.path("pcm24.wav");
    vf::test::run_tool("sox", {"-r", "16000", "-c", "3", "-n", "-b", "24",
                               QString::fromStdString(pcm24), "synth", "16003s", "sine", "300"});
    // 24-bit three-channel audio: 16003 frames / 16000 Hz.
    EXPECT_DOUBLE_EQ(*vf::pcm_wav_duration(pcm24), 16003.0 / 16000.0);

    const std::string flt = dir.path("float.wav");
    vf::test::run_tool("sox", {"-n", "-e", "floating-point", "-b", "32", "-r", "8000",
                               QString::fromStdString(flt), "synth", "0.5", "sine", "300"});
    // Float encoding gives no duration even though the header is valid.
    EXPECT_FALSE(vf::pcm_wav_duration(flt));

    std::string bytes = vf::test::read_file(pcm16);
    // Half the bytes leave a header that claims more data than the file holds.
    EXPECT_FALSE(
        vf::pcm_wav_duration(dir.write("truncated.wav", bytes.substr(0, bytes.size() / 2))));
    EXPECT_FALSE(vf::pcm_wav_duration(dir.write("header.wav", bytes.substr(0, 30))));
    // Bytes 24 to 27 are the sample rate, the field checked in the first test.
    bytes[24] = bytes[25] = bytes[26] = bytes[27] = 0;  // zero frame rate
    EXPECT_FALSE(vf::pcm_wav_duration(dir.write("zero_rate.wav", bytes)));
    EXPECT_FALSE(vf::pcm_wav_duration(dir.path("absent.wav")));
}

}  // namespace
