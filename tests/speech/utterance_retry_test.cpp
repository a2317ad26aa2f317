// An engine that now and then hears a whole utterance of clear speech as silence: the
// transcriber then hears the utterance's stretches between pauses one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "speech/transcriber.h"
#include "support/test_support.h"

namespace {

// Hears nothing in audio longer than a second, "hello" in anything shorter.
class ShortSightedRecognizer : public vf::SpeechRecognizer {
public:
    explicit ShortSightedRecognizer(std::vector<double>& heard_lengths) : lengths_(heard_lengths) {}
    std::vector<vf::RecognizedWord> recognize(std::span<const float> samples) override {
        const double seconds = static_cast<double>(samples.size()) / vf::WHISPER_SAMPLE_RATE;
        lengths_.push_back(seconds);
        if (seconds > 1.0) return {};
        return {{"hello", 0.1, 0.3}};
    }

private:
    std::vector<double>& lengths_;
};

TEST(Utterances, SpeechHeardAsSilenceIsHeardAgainStretchByStretch) {
    vf::test::ensure_gui_app();
    // Two bursts parted by a comma's pause, too short to part utterances.
    std::vector<float> pcm(vf::WHISPER_SAMPLE_RATE * 3, 0.0f);
    for (const auto& [from, to] : {std::pair{0.5, 1.0}, std::pair{1.18, 1.7}})
        for (auto i = static_cast<size_t>(from * vf::WHISPER_SAMPLE_RATE);
             i < static_cast<size_t>(to * vf::WHISPER_SAMPLE_RATE); ++i)
            pcm[i] = 0.4f * static_cast<float>(std::sin(static_cast<double>(i) * 0.2));
    std::vector<double> lengths;
    vf::AudioTranscriber transcriber("base", [&](const vf::RecognizerSetup&) {
        return std::make_unique<ShortSightedRecognizer>(lengths);
    });
    const std::string srt = transcriber.transcribe(pcm, "bursts.wav");
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_GT(lengths[0], 1.0);
    EXPECT_LE(lengths[1], 1.0);
    EXPECT_LE(lengths[2], 1.0);
    // Each burst's word, timed from the recording's start.
    EXPECT_NE(srt.find("00:00:00,500 --> 00:00:00,700\nhello"), std::string::npos) << srt;
    EXPECT_NE(srt.find("00:00:01,180 --> 00:00:01,380\nhello"), std::string::npos) << srt;
}

}  // namespace
