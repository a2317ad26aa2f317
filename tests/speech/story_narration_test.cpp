// The shipped engine on narrations read by espeak-ng: with the story's script, every
// scene's subtitle starts where its reading does; without one, the general model still
// hears the words.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "speech/recognizer_script.h"
#include "speech/transcriber.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

using vf::test::run_tool;

struct Narration {
    std::string audio;
    std::string script;
    std::vector<double> scene_starts;
    std::vector<std::string> first_pieces;  // each scene's first subtitle text
};

// Reads each scene with espeak-ng, trims its silence and joins the scenes with pauses
// of different lengths, so each scene's start is known exactly.
Narration narrate(const QTemporaryDir& dir, const std::vector<std::string>& scenes,
                  const QString& voice) {
    Narration n;
    QStringList parts;
    double t = 0.0;
    const double gaps[] = {0.8, 1.3, 1.0, 1.6};
    for (size_t i = 0; i < scenes.size(); ++i) {
        const QString raw = dir.filePath(QString("raw%1.wav").arg(i));
        const QString part = dir.filePath(QString("part%1.wav").arg(i));
        run_tool("espeak-ng", {"-v", voice, "-w", raw, QString::fromStdString(scenes[i])});
        run_tool("sox", {raw, part, "silence", "1", "0.01", "0.1%", "reverse", "silence", "1",
                         "0.01", "0.1%", "reverse", "pad", "0", QString::number(gaps[i % 4])});
        n.scene_starts.push_back(t);
        n.first_pieces.push_back(vf::parse_script(scenes[i]).pieces.front().text);
        t += *vf::pcm_wav_duration(part.toStdString());
        parts << part;
        n.script += scenes[i] + "\n";
    }
    n.audio = dir.filePath("narration.wav").toStdString();
    run_tool("sox", parts << QString::fromStdString(n.audio));
    return n;
}

std::string transcribe_file(vf::AudioTranscriber& transcriber, const std::string& path) {
    return transcriber.transcribe(vf::decode_pcm(path, vf::WHISPER_SAMPLE_RATE, 1), path);
}

void expect_plausible(const std::string& srt, const Narration& n) {
    vf::ScriptText script = vf::parse_script(n.script);
    std::istringstream in(srt);
    std::vector<std::pair<double, std::string>> starts;
    double last_end = 0.0;
    size_t next_piece = 0;
    for (std::string number, timing, text, blank;
         std::getline(in, number) && std::getline(in, timing) && std::getline(in, text);
         std::getline(in, blank)) {
        double start = 0, end = 0;
        int h1, m1, s1, ms1, h2, m2, s2, ms2;
        ASSERT_EQ(std::sscanf(timing.c_str(), "%d:%d:%d,%d --> %d:%d:%d,%d", &h1, &m1, &s1, &ms1,
                              &h2, &m2, &s2, &ms2),
                  8)
            << timing;
        start = h1 * 3600 + m1 * 60 + s1 + ms1 / 1000.0;
        end = h2 * 3600 + m2 * 60 + s2 + ms2 / 1000.0;
        EXPECT_GE(start, last_end) << text;
        EXPECT_GT(end, start) << text;
        last_end = end;
        EXPECT_LE(text.size(), 80u + 8u) << text;  // 80 characters, some of them multi-byte
        // Texts are the script's own pieces, in reading order.
        while (next_piece < script.pieces.size() && script.pieces[next_piece].text != text)
            ++next_piece;
        EXPECT_LT(next_piece, script.pieces.size()) << "not in order: " << text;
        starts.emplace_back(start, text);
    }
    for (size_t s = 0; s < n.scene_starts.size(); ++s) {
        const auto it = std::find_if(starts.begin(), starts.end(),
                                     [&](const auto& e) { return e.second == n.first_pieces[s]; });
        ASSERT_NE(it, starts.end())
            << "scene " << s + 1 << " has no subtitle: " << n.first_pieces[s];
        EXPECT_NEAR(it->first, n.scene_starts[s], 0.3) << "scene " << s + 1;
    }
}

TEST(Transcriber, TimesAStoryNarration) {
    vf::test::ensure_gui_app();
    const struct {
        QString voice;
        std::vector<std::string> scenes;
    } stories[] = {
        {"en-us",
         {"The old lighthouse stood alone on the cliff above the harbour. Nobody had lit its lamp "
          "for many years, and the fishermen said it was haunted.",
          "One stormy night in 1887, a young girl named Elif climbed the narrow stairs with a "
          "lantern in her hand. The wind screamed through the broken windows.",
          "At the top she found a small wooden box covered in dust. Inside lay a letter, written "
          "in a careful hand, addressed to her grandmother.",
          "When morning came, she walked down to the harbour and showed the letter to the oldest "
          "fisherman in the village. He was silent for a long time."}},
        // Words outside the English dictionary take pronunciations from their spelling.
        {"tr",
         {"Küçük bir köyde yaşlı bir balıkçı yaşardı. Her sabah güneş doğmadan denize açılırdı.",
          "Bir gün ağına parlak bir şişe takıldı. Şişenin içinde eski bir mektup vardı.",
          "Mektubu okuyunca gözleri doldu. Yıllar önce kaybolan kardeşinden geliyordu."}},
        {"pl",
         {"W małej wiosce nad rzeką mieszkał stary rybak. Każdego ranka wypływał łodzią przed "
          "świtem.",
          "Pewnego dnia w sieci znalazł szklaną butelkę. W środku był stary list.",
          "Gdy go przeczytał, łzy napłynęły mu do oczu. List był od brata, którego stracił przed "
          "laty."}},
    };
    for (const auto& story : stories) {
        SCOPED_TRACE(story.voice.toStdString());
        QTemporaryDir dir;
        const Narration n = narrate(dir, story.scenes, story.voice);
        vf::AudioTranscriber transcriber;
        transcriber.set_script(n.script);
        expect_plausible(transcribe_file(transcriber, n.audio), n);
    }
}

TEST(Transcriber, GeneralModelWithoutAScript) {
    vf::test::ensure_gui_app();
    QTemporaryDir dir;
    const Narration n =
        narrate(dir, {"Good morning. The weather is nice today.", "Thank you very much."}, "en-us");
    vf::AudioTranscriber transcriber;
    const std::string srt = transcribe_file(transcriber, n.audio);
    std::istringstream in(srt);
    std::string line;
    int blocks = 0;
    while (std::getline(in, line))
        if (line.find(" --> ") != std::string::npos) ++blocks;
    EXPECT_GE(blocks, 2);  // the pause between the scenes parts them
    EXPECT_EQ(srt.rfind("1\n00:00:00,", 0), 0u) << srt;
}

}  // namespace
