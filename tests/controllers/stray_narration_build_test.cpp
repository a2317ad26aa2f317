// Builds from narration audio alone when the narrator strays from the script: words added,
// dropped or changed at a scene's start or end, a quiet music bed under the voice, short
// pauses between scenes and long ones inside them. Each narration is assembled from
// espeak-ng readings with sox, so every scene's true start is known.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "controllers/build_worker.h"
#include "speech/transcriber.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

constexpr int RATE = 16000;
constexpr double LEAD_IN = 0.5;      // silence before the first scene
constexpr double INNER_PAUSE = 1.4;  // a dramatic stop inside a scene, longer than any break

struct SceneReading {
    std::string script;  // the story's text
    // What the narrator says; "|" marks a long pause inside the scene.
    std::string spoken;
    double pause_after;  // silence before the next scene
};

struct NarrationCase {
    std::string name;
    QString voice;
    int words_per_minute;
    double music_below_voice_db;
    std::vector<SceneReading> scenes;
};

void run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
        << program.toStdString() << " " << args.join(' ').toStdString() << ": "
        << p.readAll().toStdString();
}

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

struct Assembled {
    fs::path story;
    fs::path images;
    fs::path audio;
    std::vector<double> starts;  // true start of each scene's speech
    double seconds = 0.0;
};

// Reads every piece of speech alone, trims its silence, and joins the pieces with exact
// pauses; then lays a chord with a slow swell under the voice at the case's level.
Assembled assemble(const NarrationCase& c, const fs::path& dir) {
    Assembled a;
    a.story = dir / "story.txt";
    a.images = dir / "images";
    a.audio = dir / "narration.wav";
    std::string story;
    QStringList pieces;
    const QString lead = QString::fromStdString((dir / "lead.wav").string());
    run_tool("sox", {"-n", "-r", QString::number(RATE), "-c", "1", "-b", "16", lead, "trim", "0",
                     QString::number(LEAD_IN)});
    pieces << lead;
    double t = LEAD_IN;
    int k = 0;
    for (size_t s = 0; s < c.scenes.size(); ++s) {
        const std::string n = std::to_string(s + 1);
        story += "Scene " + n + "\nText: " + c.scenes[s].script + "\nImage: " + n + ".png\n\n";
        test::write_file(a.images / (n + ".png"), "x");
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
            run_tool("sox", {raw,       "-r",      QString::number(RATE),
                             "-c",      "1",       "-b",
                             "16",      piece,     "silence",
                             "1",       "0.005",   "0.2%",
                             "reverse", "silence", "1",
                             "0.005",   "0.2%",    "reverse",
                             "pad",     "0",       QString::number(pause)});
            t += pcm_wav_duration(piece.toStdString()).value_or(0.0);
            pieces << piece;
        }
    }
    test::write_file(a.story, story);
    const QString voice = QString::fromStdString((dir / "voice.wav").string());
    run_tool("sox", QStringList(pieces) << voice);
    a.seconds = t;

    const QString music = QString::fromStdString((dir / "music.wav").string());
    run_tool("sox", {"-n",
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

const NarrationCase CASES[] = {
    {"us_voice_music_20dB",
     "en-us",
     175,
     20.0,
     {
         {"The king rode out at dawn with twelve knights behind him.",
          "The king rode out at dawn with twelve knights behind him.", 0.6},
         {"When the king came to the river, the bridge was gone.",
          "Well, when the king came to the river, the bridge was gone.", 0.3},
         {"Then the little man stepped out of the reeds and bowed.",
          "The little man stepped out of the reeds and bowed.", 0.25},
         {"He offered to carry them across for a single gold coin.",
          "He offered to carry them across for a single gold coin, or so he said.", 0.4},
         {"Slowly the boat drifted toward the far bank of the river.",
          "Quietly the boat drifted toward the far bank of the river.", 0.3},
         {"On the other side a grey castle waited in the morning mist.",
          "On the other side a grey castle waited.", 0.5},
     }},
    {"female_voice_slow_music_15dB",
     "en-us+f3",
     150,
     15.0,
     {
         {"The lighthouse keeper climbed the stairs every evening at six.",
          "The lighthouse keeper climbed the stairs every evening at six.", 0.35},
         {"One night the lamp would not light. He tried again and again.",
          "One night the lamp would not light.|He tried again and again.", 0.25},
         {"Then a ship appeared on the dark water, far too close to the rocks.",
          "A ship appeared on the dark water, far too close to the rocks.", 0.3},
         {"He grabbed his lantern and ran down to the shore.",
          "So he grabbed his lantern and ran down to the shore.", 0.45},
         {"Waving the light, he guided the sailors into the harbour.",
          "Waving the light, he guided the sailors safely into the harbour.", 0.3},
     }},
    {"british_voice_fast_music_25dB",
     "en-gb",
     195,
     25.0,
     {
         {"Mira found an old map hidden inside a library book.",
          "Mira found an old map hidden inside a library book.", 0.3},
         {"Now the map showed a garden behind the town hall.",
          "The map showed a garden behind the town hall.", 0.25},
         {"She went there after school and counted twenty steps from the gate.",
          "Okay, she went there after school and counted twenty steps from the gate.", 0.5},
         {"Under a loose stone lay a tin box full of letters.",
          "Under a loose stone lay a tin box full of letters.|Dozens of them.", 0.3},
         {"Every letter was signed with the same initials as her own.",
          "Every single letter was signed with the same initials as her own.", 0.4},
     }},
};

class StrayNarrationBuild : public ::testing::TestWithParam<NarrationCase> {};

TEST_P(StrayNarrationBuild, ClipsStartWhereTheirSceneIsSpoken) {
    test::ensure_gui_app();
    const NarrationCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Assembled a = assemble(c, dir.path().toStdString());
    if (HasFatalFailure()) return;

    QElapsedTimer clock;
    clock.start();
    BuildWorker worker({a.story.string(), "", a.images.string(), a.audio.string()}, {});
    const BuildResult r = worker.execute();
    const double build_seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    ASSERT_EQ(r.timeline.clips.size(), c.scenes.size());
    std::vector<double> errors;
    for (size_t i = 0; i < c.scenes.size(); ++i) {
        const Clip& clip = r.timeline.clips[i];
        EXPECT_EQ(clip.scene, static_cast<int>(i) + 1);
        const double error = std::fabs(clip.start - a.starts[i]);
        EXPECT_LE(error, 0.3) << "scene " << i + 1 << " starts at " << clip.start
                              << ", spoken from " << a.starts[i];
        errors.push_back(error);
    }
    std::sort(errors.begin(), errors.end());
    const auto within = [&](double limit) {
        return static_cast<double>(std::count_if(errors.begin(), errors.end(),
                                                 [&](double e) { return e <= limit; })) /
               static_cast<double>(errors.size());
    };
    // Most cuts land on the voice itself; a stray word may cost one of them some margin.
    EXPECT_GE(within(0.05), 0.6);
    std::cout << "[figures] " << c.name << ": within 0.3 s " << within(0.3) * 100.0
              << "%, within 0.05 s " << within(0.05) * 100.0 << "%, median error "
              << errors[errors.size() / 2] << " s, worst " << errors.back() << " s, build "
              << build_seconds / a.seconds << " x real time (" << a.seconds << " s of audio)\n";
}

INSTANTIATE_TEST_SUITE_P(Narrations, StrayNarrationBuild, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return info.param.name; });

TEST(DefaultTranscriber, MissingAudioFileIsNamed) {
    const std::string missing = "/nonexistent/narration.mp3";
    try {
        BuildServices::default_transcribe()(missing, {}, {}, "");
        ADD_FAILURE() << "no error";
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(std::string(e.what()), "Audio file not found: " + missing);
    }
}

}  // namespace
}  // namespace vf
