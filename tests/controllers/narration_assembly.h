#pragma once
// Narrations assembled from espeak-ng readings with sox, so every scene's true start is
// known: one reading per piece of speech, silence trimmed, joined with exact pauses, and
// a chord with a slow swell laid under the voice at a given level.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vf::test {

struct SceneReading {
    std::string script;  // the story's text
    // What the narrator says; "|" marks a long pause inside the scene.
    std::string spoken;
    double pause_after;  // silence before the next scene
    // How the spoken words depart from the script, as the narration check names them:
    // "added_before:<first word heard as written>=<words added>", "added_after:<word
    // before the addition>=<words added>", "dropped:<words>"; "changed:<words>" for words
    // said differently. Added words are written as heard: lower case, no punctuation.
    std::vector<std::string> departures = {};
};

struct NarrationCase {
    std::string name;
    QString voice;
    int words_per_minute;
    double music_below_voice_db;
    std::vector<SceneReading> scenes;
    // Most cuts land this near the voice. Stories in other languages are heard through
    // the English acoustic model, whose word edges in them are rougher.
    double close_limit = 0.05;
};

// Test names carry the case name; the default printer would dump the object's bytes.
inline void PrintTo(const NarrationCase& c, std::ostream* out) {
    *out << c.name;
}

struct Assembled {
    std::filesystem::path story;
    std::filesystem::path images;
    std::filesystem::path audio;
    std::vector<double> starts;  // true start of each scene's speech
    double seconds = 0.0;
};

// Writes the story, one image per scene and the narration into dir. Failures are
// reported as fatal test failures.
Assembled assemble_narration(const NarrationCase& c, const std::filesystem::path& dir);

// Builds a project from a case's narration alone and checks every clip's start; cases of
// each language instantiate it.
class StrayNarrationBuild : public ::testing::TestWithParam<NarrationCase> {};

}  // namespace vf::test
