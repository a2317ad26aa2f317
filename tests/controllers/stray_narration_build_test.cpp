// Builds from narration audio alone when the narrator strays from the script: words added,
// dropped or changed at a scene's start or end, a quiet music bed under the voice, short
// pauses between scenes and long ones inside them. Each narration is assembled from
// espeak-ng readings with sox, so every scene's true start is known.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "controllers/build_worker.h"
#include "controllers/narration_assembly.h"
#include "speech/transcriber.h"
#include "support/test_support.h"

namespace vf {
namespace {
using test::NarrationCase;
using test::StrayNarrationBuild;

const NarrationCase CASES[] = {
    {"us_voice_music_20dB",
     "en-us",
     175,
     20.0,
     {
         {"The king rode out at dawn with twelve knights behind him.",
          "The king rode out at dawn with twelve knights behind him.", 0.6},
         {"When the king came to the river, the bridge was gone.",
          "Well, when the king came to the river, the bridge was gone.",
          0.3,
          {"added_before:when=well"}},
         {"Then the little man stepped out of the reeds and bowed.",
          "The little man stepped out of the reeds and bowed.",
          0.25,
          {"dropped:then"}},
         {"He offered to carry them across for a single gold coin.",
          "He offered to carry them across for a single gold coin, or so he said.",
          0.4,
          {"added_after:coin=or so he said"}},
         {"Slowly the boat drifted toward the far bank of the river.",
          "Quietly the boat drifted toward the far bank of the river.",
          0.3,
          {"changed:slowly"}},
         {"On the other side a grey castle waited in the morning mist.",
          "On the other side a grey castle waited.",
          0.5,
          {"dropped:in the morning mist"}},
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
          "A ship appeared on the dark water, far too close to the rocks.",
          0.3,
          {"dropped:then"}},
         {"He grabbed his lantern and ran down to the shore.",
          "So he grabbed his lantern and ran down to the shore.",
          0.45,
          {"added_before:he=so"}},
         {"Waving the light, he guided the sailors into the harbour.",
          "Waving the light, he guided the sailors safely into the harbour.",
          0.3,
          {"added_after:sailors=safely"}},
     }},
    {"british_voice_fast_music_25dB",
     "en-gb",
     195,
     25.0,
     {
         {"Mira found an old map hidden inside a library book.",
          "Mira found an old map hidden inside a library book.", 0.3},
         {"Now the map showed a garden behind the town hall.",
          "The map showed a garden behind the town hall.",
          0.25,
          {"dropped:now"}},
         {"She went there after school and counted twenty steps from the gate.",
          "Okay, she went there after school and counted twenty steps from the gate.",
          0.5,
          {"added_before:she=okay"}},
         {"Under a loose stone lay a tin box full of letters.",
          "Under a loose stone lay a tin box full of letters.|Dozens of them.",
          0.3,
          {"added_after:letters=dozens of them"}},
         {"Every letter was signed with the same initials as her own.",
          "Every single letter was signed with the same initials as her own.",
          0.4,
          {"added_after:every=single"}},
     }},
    {"male_voice_music_18dB",
     "en-us+m3",
     165,
     18.0,
     {
         {"The old clock in the hall stopped at midnight.",
          "The old clock in the hall stopped at midnight.", 0.4},
         {"Nobody in the house noticed until the morning.",
          "Honestly, nobody in the house noticed until the morning.",
          0.3,
          {"added_before:nobody=honestly"}},
         {"Then the cook found a key inside the clock.",
          "The cook found a key inside the clock.",
          0.3,
          {"dropped:then"}},
         {"The key opened a small door in the cellar.",
          "The key opened a small door in the cellar, I think.",
          0.35,
          {"added_after:cellar=i think"}},
         {"Behind the door was a room full of paintings.",
          "Behind the door was a room.",
          0.3,
          {"dropped:full of paintings"}},
         {"Each painting showed the same woman in blue.",
          "Each painting showed the same woman in blue.", 0.4},
     }},
    {"british_female_voice_fast_music_15dB",
     "en-gb+f2",
     200,
     15.0,
     {
         {"Tom packed his bag and walked to the station.",
          "Tom packed his bag and walked to the station.", 0.3},
         {"The train to the coast left at nine.",
          "Right, the train to the coast left at nine.",
          0.25,
          {"added_before:the=right"}},
         {"He found a seat beside a sleeping dog.",
          "He found a seat beside a sleeping dog.|A big one.",
          0.3,
          {"added_after:dog=a big one"}},
         {"Outside the window the fields turned gold.",
          "Outside the window the fields turned yellow.",
          0.3,
          {"changed:gold"}},
         {"At the last stop he saw the sea for the first time.",
          "At the last stop he saw the sea.",
          0.4,
          {"dropped:for the first time"}},
         {"Finally he was home again.", "He was home again.", 0.3, {"dropped:finally"}},
     }},
};

TEST_P(StrayNarrationBuild, ClipsStartWhereTheirSceneIsSpoken) {
    test::ensure_gui_app();
    const NarrationCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::Assembled a = test::assemble_narration(c, dir.path().toStdString());
    if (HasFatalFailure()) return;

    // Transcription is timed on its own, as processor time: the machine may be shared.
    double transcribe_cpu_seconds = 0.0;
    BuildServices services;
    services.transcribe = [&, inner = BuildServices::default_transcribe()](
                              const std::string& audio, const auto& progress, const auto& cancelled,
                              const std::string& script) {
        const std::clock_t before = std::clock();
        Transcription t = inner(audio, progress, cancelled, script);
        transcribe_cpu_seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
        return t;
    };
    QElapsedTimer clock;
    clock.start();
    BuildWorker worker({a.story.string(), "", a.images.string(), a.audio.string()}, services);
    const BuildResult r = worker.execute();
    const double build_seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    EXPECT_LT(transcribe_cpu_seconds / a.seconds, 0.15);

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
    std::vector<NarrationDeparture> listed;
    for (const Subtitle& sub : r.subtitles)
        listed.insert(listed.end(), sub.departures.begin(), sub.departures.end());
    std::vector<std::string> made;
    for (const auto& scene : c.scenes)
        made.insert(made.end(), scene.departures.begin(), scene.departures.end());
    // Every listed departure was made, in the order made, and added words it names are the
    // words said: one listed or named that was not made costs the user more than one
    // missed. Words said differently are not listed, as they cannot be told from words
    // misheard.
    size_t found = 0;
    size_t named_right = 0;
    size_t named_wrong = 0;
    auto next_made = made.begin();
    for (const NarrationDeparture& d : listed) {
        const std::string listed_as = d.kind + ":" + d.words;
        const auto at = std::find_if(next_made, made.end(), [&](const std::string& m) {
            return m.substr(0, m.find('=')) == listed_as;
        });
        EXPECT_NE(at, made.end()) << "listed but not made (or out of order): " << listed_as;
        if (at == made.end()) continue;
        ++found;
        next_made = at + 1;
        if (d.said.empty()) continue;
        EXPECT_EQ(listed_as + "=" + d.said, *at) << "added words named wrongly";
        ++(listed_as + "=" + d.said == *at ? named_right : named_wrong);
    }
    const auto additions = std::count_if(
        made.begin(), made.end(), [](const std::string& m) { return m.starts_with("added_"); });

    std::sort(errors.begin(), errors.end());
    const auto within = [&](double limit) {
        return static_cast<double>(std::count_if(errors.begin(), errors.end(),
                                                 [&](double e) { return e <= limit; })) /
               static_cast<double>(errors.size());
    };
    // Most cuts land on the voice itself; a stray word may cost one of them some margin.
    EXPECT_GE(within(c.close_limit), 0.6);

    std::cout << "[figures] " << c.name << ": within 0.3 s " << within(0.3) * 100.0 << "%, within "
              << c.close_limit << " s " << within(c.close_limit) * 100.0 << "%, median error "
              << errors[errors.size() / 2] << " s, worst " << errors.back() << " s, build "
              << build_seconds / a.seconds << " x real time, transcription "
              << transcribe_cpu_seconds / a.seconds << " x real time in processor time ("
              << a.seconds << " s of audio), departures found " << found << " of " << made.size()
              << ", " << listed.size() - found << " false; added words named right " << named_right
              << ", wrong " << named_wrong << ", of " << additions << " made\n";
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
