// The command line program as the build's child decoder: the samples it sends are the
// ones this process would decode, and its refusals arrive as they were worded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "audio/decode_process.h"
#include "support/test_support.h"
#include "support/wav_bytes.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

class RealChildDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_regular_file(cli_)) GTEST_SKIP() << "velnor-fenzo-cli not built";
        base_ = dir_.path().toStdString();
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        test::write_file(base_ / name, bytes);
        return base_ / name;
    }

    const fs::path cli_ = test::binary_dir() / "velnor-fenzo-cli";
    QTemporaryDir dir_;
    fs::path base_;
};

TEST_F(RealChildDecoder, SendsExactlyTheSamplesDecodedHere) {
    // 44.1 kHz stereo, so the child resamples and mixes down as this process would.
    const fs::path audio =
        write("stereo.wav", test::pack_wav({.channels = 2, .sample_rate = 44100, .seconds = 1.5}));
    const SampleBuffer here = decode_pcm(audio.string(), 16000, 1);
    const SampleBuffer child = decode_mono_in_child({cli_.string()}, audio.string(), 16000);
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(child, here);
}

TEST_F(RealChildDecoder, ForwardsTheRefusalOfADamagedHeader) {
    for (const auto& [name, bytes] : {std::pair{"huge-rate.wav", test::huge_rate_wav()},
                                      {"flipped.wav", test::flipped_tag_wav()}}) {
        SCOPED_TRACE(name);
        const fs::path audio = write(name, bytes);
        try {
            decode_mono_in_child({cli_.string()}, audio.string(), 16000);
            ADD_FAILURE() << "decoded";
        } catch (const DecoderStopped& e) {
            ADD_FAILURE() << "taken for a crash: " << e.what();
        } catch (const DecodeError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Cannot decode " + audio.string() + ": "))
                << e.what();
        }
    }
}

}  // namespace
}  // namespace vf
