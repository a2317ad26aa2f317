#include "audio/audio_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace {

using vf::test::MediaDir;

TEST(MergeAudioFiles, JoinsSplitNarrationInOrder) {
    vf::test::ensure_gui_app();
    MediaDir media;
    // Scene files in three formats and rates: tone, silence, tone.
    const std::string a = media.encode(media.tone_wav("a.wav", 0.0, 1.0, 0.0, 22050, 1), "01.mp3",
                                       {"-c:a", "libmp3lame"});
    const std::string b = media.path("02.wav");
    vf::test::run_tool(
        "sox", {"-n", "-r", "16000", "-c", "2", QString::fromStdString(b), "trim", "0", "0.5"});
    const std::string c = media.encode(media.tone_wav("c.wav", 0.0, 0.7, 0.0, 48000, 2), "03.ogg",
                                       {"-c:a", "libvorbis"});
    const std::string out = media.path("narration_combined.wav");

    ASSERT_TRUE(vf::merge_audio_files({a, b, c}, out));
    const std::string bytes = vf::test::read_file(out);
    EXPECT_EQ(bytes.substr(22, 2), std::string("\x02\x00", 2));          // channels
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x80\xbb\x00\x00", 4));  // 48000 Hz
    EXPECT_NEAR(*vf::pcm_wav_duration(out), 2.2, 0.005);

    const auto pcm = vf::decode_pcm(out, 48000, 2);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_NEAR(vf::test::rms(pcm, 48000, 2, 0.05, 0.95, ch), 0.354, 0.02);
        EXPECT_LT(vf::test::rms(pcm, 48000, 2, 1.05, 1.45, ch), 0.005);
        EXPECT_NEAR(vf::test::rms(pcm, 48000, 2, 1.55, 2.15, ch), 0.354, 0.02);
    }
}

TEST(MergeAudioFiles, FailureWritesNothing) {
    vf::test::ensure_gui_app();
    MediaDir media;
    const std::string good = media.tone_wav("good.wav", 0.0, 0.3, 0.0);
    const std::string bad = media.write("bad.mp3", "not audio at all");
    const std::string out = media.path("merged.wav");

    EXPECT_FALSE(vf::merge_audio_files({}, out));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(vf::merge_audio_files({good, bad}, out));
    EXPECT_FALSE(std::filesystem::exists(out));

    vf::test::write_file(out, "previous merge");
    EXPECT_FALSE(vf::merge_audio_files({good, bad, good}, out));
    EXPECT_EQ(vf::test::read_file(out), "previous merge");
    EXPECT_FALSE(vf::merge_audio_files({good}, media.path("no/such/folder/merged.wav")));
    // No temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(media.path("")))
        ++entries;
    EXPECT_EQ(entries, 3u);
}

}  // namespace
