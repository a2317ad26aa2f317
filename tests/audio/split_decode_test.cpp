/*
 * Builds one set of noise recordings for the whole suite and checks three things about
 * `decode_in_halves`. First, its output is sample-for-sample what a single `decode_pcm` pass
 * gives. Second, it returns nothing for files it will not split. Third, a cancel callback stops it
 * early. `one_pass` produces the reference by appending every chunk the decode callback delivers,
 * in order. Each case is compared at a given output rate and channel count, so resampling and
 * channel mixing are exercised on both paths.
 */
#include "audio/split_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/media_decoder.h"
#include "media_fixture.h"

namespace {

using vf::test::MediaDir;

// Forty seconds of pink noise under a slow tremolo: every frame differs, so a sample
// out of place anywhere, a seam click or a shifted half shows in a plain comparison.
class SplitDecode : public ::testing::Test {
protected:
    // Runs once before any test in the suite, so the three tests share these files; `media_` stays
    // owned here until `TearDownTestSuite` deletes it.
    static void SetUpTestSuite() {
        media_ = new MediaDir;
        for (const auto& [rate, channels, name] :
             {std::tuple{44100, 1, "noise_44k.wav"}, std::tuple{48000, 2, "noise_48k.wav"}}) {
            // sox writes two 40-second 16-bit noise files: mono at 44.1 kHz and stereo at 48 kHz.
            vf::test::run_tool(
                "sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                        "16", QString::fromStdString(media_->path(name)), "synth", "40",
                        "pinknoise", "tremolo", "0.7", "80", "vol", "0.5"});
        }
        // Each source goes to both MP3 and AAC, so the split and no-split cases run on the same
        // audio.
        media_->encode(media_->path("noise_44k.wav"), "noise.mp3", {"-c:a", "libmp3lame"});
        media_->encode(media_->path("noise_44k.wav"), "noise.m4a", {"-c:a", "aac"});
        media_->encode(media_->path("noise_48k.wav"), "stereo.m4a", {"-c:a", "aac"});
        media_->encode(media_->path("noise_48k.wav"), "stereo.mp3", {"-c:a", "libmp3lame"});
        // `short.mp3` comes from this tone file and serves as the MP3 that is too short to split.
        media_->tone_wav("short.wav", 0.0, 5.0, 0.0);
        media_->encode(media_->path("short.wav"), "short.mp3", {"-c:a", "libmp3lame"});
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static inline MediaDir* media_ = nullptr;
};

std::vector<float> one_pass(const std::string& path, int rate, int channels) {
    std::vector<float> all;
    // Chunks are appended in the order delivered, so `all` is the exact one-pass sample sequence.
    vf::decode_pcm(path, rate, channels, [&all](const vf::SampleBuffer& chunk) {
        all.insert(all.end(), chunk.begin(), chunk.end());
    });
    return all;
}

TEST_F(SplitDecode, HalvesJoinToTheOnePassResult) {
    const struct {
        const char* file;
        int rate;
        int channels;
    } cases[] = {{"noise.mp3", 16000, 1},
                 {"noise.mp3", 44100, 2},
                 {"stereo.mp3", 16000, 1},
                 {"stereo.mp3", 22050, 2},
                 {"stereo.mp3", 48000, 2}};
    // Cases mix mono-to-stereo, stereo-to-mono, resampling down and a pass at the source rate.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.rate));
        const std::string path = media_->path(c.file);
        const std::vector<float> expected = one_pass(path, c.rate, c.channels);
        const auto halves = vf::av::decode_in_halves(path, c.rate, c.channels, {});
        ASSERT_TRUE(halves);
        ASSERT_EQ(halves->size(), expected.size());
        // The sizes were asserted equal just above, so `expected` is long enough for `mismatch` to
        // walk alongside `halves`.
        const auto [ours, theirs] = std::mismatch(halves->begin(), halves->end(), expected.begin());
        EXPECT_EQ(ours, halves->end()) << "first difference at sample " << (ours - halves->begin());
        // The public entry point takes the split road and gives the same.
        EXPECT_EQ(vf::decode_pcm(path, c.rate, c.channels), expected);
    }
}

// AAC's noise substitution carries a random state from the stream's start, so only
// one pass gives its exact samples.
TEST_F(SplitDecode, OnlyLongMp3Splits) {
    for (const char* file : {"short.mp3", "noise_44k.wav", "noise.m4a", "stereo.m4a"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(vf::av::decode_in_halves(media_->path(file), 16000, 1, {}));
    }
}

// The callback answers true from the 51st poll on, so the result is still present but cut short.
// Five seconds at 16 kHz mono is 80000 samples, against 640000 for the full 40 s.
TEST_F(SplitDecode, CancellingStopsBothHalves) {
    int polls = 0;
    const auto halves = vf::av::decode_in_halves(media_->path("noise.mp3"), 16000, 1,
                                                 [&polls] { return ++polls > 50; });
    ASSERT_TRUE(halves);
    EXPECT_LT(halves->size(), 16000u * 5);
}

}  // namespace
