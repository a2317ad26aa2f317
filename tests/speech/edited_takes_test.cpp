// A narration recorded in takes and joined in an editor: each take keeps the reader's own
// lead-in and tail, and the joins are digital silence: exact zeros.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>

#include "audio/media_decoder.h"
#include "speech/transcriber.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

TEST(EditedTakes, EveryTakeIsTranscribedAfterDigitalSilence) {
    vf::test::ensure_gui_app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* scenes[] = {"O gece deniz çok sakin görünüyordu.",
                            "Adam 3 ağını alıp kayığına bindi.",
                            "Sonra ışık yavaşça suyun altına battı."};
    const char* takes[] = {"Evet, o gece deniz çok sakin görünüyordu.",
                           "Adam üç ağını alıp kayığına bindi.",
                           "Işık yavaşça suyun altına battı."};
    const QString gap = dir.filePath("gap.wav");
    vf::test::run_tool("sox", {"-n", "-r", "22050", "-c", "1", gap, "trim", "0", "0.5"});
    QStringList joined{gap};
    std::string script;
    for (size_t i = 0; i < std::size(takes); ++i) {
        const QString take = dir.filePath(QString("take%1.wav").arg(i));
        vf::test::run_tool("espeak-ng", {"-v", "tr", "-w", take, QString::fromUtf8(takes[i])});
        joined << take << gap;
        script += std::string(scenes[i]) + "\n";
    }
    const QString narration = dir.filePath("narration.wav");
    vf::test::run_tool("sox", joined << narration);
    if (HasFatalFailure()) return;

    vf::AudioTranscriber transcriber;
    transcriber.set_script(script);
    const auto samples = vf::decode_pcm(narration.toStdString(), vf::WHISPER_SAMPLE_RATE, 1);
    std::istringstream srt(transcriber.transcribe(samples, "narration.wav"));
    std::vector<std::string> texts;
    for (std::string line; std::getline(srt, line);)
        if (std::find(std::begin(scenes), std::end(scenes), line) != std::end(scenes))
            texts.push_back(line);
    EXPECT_EQ(texts, std::vector<std::string>(std::begin(scenes), std::end(scenes)));
    // Where each departure was heard is the narration check's own business; what it says
    // is checked here, the opener named only when both hearings agree on it.
    using Kind = vf::ScriptDeparture::Kind;
    std::vector<std::vector<std::string>> listed;
    for (const auto& block : transcriber.departures()) {
        auto& texts_of_block = listed.emplace_back();
        for (const auto& d : block)
            texts_of_block.push_back(std::string(d.kind == Kind::dropped        ? "dropped:"
                                                 : d.kind == Kind::added_before ? "added_before:"
                                                                                : "added_after:") +
                                     d.words + (d.said.empty() ? "" : "=" + d.said));
    }
    const std::vector<std::vector<std::string>> departures = {
        {"added_before:o"}, {}, {"dropped:sonra"}};
    const std::vector<std::vector<std::string>> named = {
        {"added_before:o=evet"}, {}, {"dropped:sonra"}};
    EXPECT_TRUE(listed == departures || listed == named) << ::testing::PrintToString(listed);
}

}  // namespace
