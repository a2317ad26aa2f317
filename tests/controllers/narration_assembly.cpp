#include "controllers/narration_assembly.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace vf::test {
namespace {
namespace fs = std::filesystem;

constexpr int RATE = 16000;
constexpr double LEAD_IN = 0.5;      // silence before the first scene
constexpr double INNER_PAUSE = 1.4;  // a dramatic stop inside a scene, longer than any break

std::vector<std::string> split_on_bar(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, '|');) out.push_back(part);
    return out;
}

// Loudness of the voice while it speaks: RMS over 20 ms frames that are not silent.
double speech_rms(const std::vector<float>& pcm) {
    const size_t frame = RATE / 50;
    double sum = 0.0;
    size_t count = 0;
    for (size_t f = 0; f + frame <= pcm.size(); f += frame) {
        double e = 0.0;
        for (size_t i = f; i < f + frame; ++i) e += double(pcm[i]) * pcm[i];
        if (e / frame < 1e-5) continue;
        sum += e;
        count += frame;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

}  // namespace

Assembled assemble_narration(const NarrationCase& c, const fs::path& dir) {
    Assembled a;
    a.story = dir / "story.txt";
    a.images = dir / "images";
    a.audio = dir / "narration.wav";
    std::string story;
    QStringList pieces;
    // sox dithers with fresh noise on every run unless told to repeat itself ("-R"); the
    // same case must give the same narration, or a failure cannot be looked into.
    const QString lead = QString::fromStdString((dir / "lead.wav").string());
    run_tool("sox", {"-R", "-n", "-r", QString::number(RATE), "-c", "1", "-b", "16", lead, "trim",
                     "0", QString::number(LEAD_IN)});
    pieces << lead;
    double t = LEAD_IN;
    int k = 0;
    for (size_t s = 0; s < c.scenes.size(); ++s) {
        const std::string n = std::to_string(s + 1);
        story += "Scene " + n + "\nText: " + c.scenes[s].script + "\nImage: " + n + ".png\n\n";
        write_file(a.images / (n + ".png"), "x");
        a.starts.push_back(t);
        const auto parts = split_on_bar(c.scenes[s].spoken);
        for (size_t p = 0; p < parts.size(); ++p, ++k) {
            const QString raw =
                QString::fromStdString((dir / ("raw" + std::to_string(k) + ".wav")).string());
            const QString piece =
                QString::fromStdString((dir / ("piece" + std::to_string(k) + ".wav")).string());
            const double pause = p + 1 < parts.size() ? INNER_PAUSE : c.scenes[s].pause_after;
            run_tool("espeak-ng", {"-v", c.voice, "-s", QString::number(c.words_per_minute), "-w",
                                   raw, QString::fromStdString(parts[p])});
            run_tool("sox", {"-R",      raw,
                             "-r",      QString::number(RATE),
                             "-c",      "1",
                             "-b",      "16",
                             piece,     "silence",
                             "1",       "0.005",
                             "0.2%",    "reverse",
                             "silence", "1",
                             "0.005",   "0.2%",
                             "reverse", "pad",
                             "0",       QString::number(pause)});
            t += pcm_wav_duration(piece.toStdString()).value_or(0.0);
            pieces << piece;
        }
    }
    write_file(a.story, story);
    const QString voice = QString::fromStdString((dir / "voice.wav").string());
    run_tool("sox", QStringList{"-R"} << pieces << voice);
    a.seconds = t;

    const QString music = QString::fromStdString((dir / "music.wav").string());
    run_tool("sox", {"-R",
                     "-n",
                     "-r",
                     QString::number(RATE),
                     "-c",
                     "3",
                     "-b",
                     "16",
                     music,
                     "synth",
                     QString::number(t + 0.1),
                     "sine",
                     "196",
                     "sine",
                     "247",
                     "sine",
                     "294",
                     "tremolo",
                     "0.4",
                     "35",
                     "remix",
                     "-"});
    const auto voice_pcm = decode_pcm(voice.toStdString(), RATE, 1);
    auto bed = decode_pcm(music.toStdString(), RATE, 1);
    const double gain = speech_rms(voice_pcm) / std::max(1e-9, speech_rms(bed)) *
                        std::pow(10.0, -c.music_below_voice_db / 20.0);
    std::vector<float> mix(voice_pcm.size());
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = voice_pcm[i] + static_cast<float>(gain) * (i < bed.size() ? bed[i] : 0.0f);
    write_wav(a.audio.string(), mix, RATE, 1);
    return a;
}

}  // namespace vf::test
