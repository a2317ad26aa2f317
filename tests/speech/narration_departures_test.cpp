// Departures of a narration from its script, from timed heard words and pauses. An
// added departure carries the stretch of audio holding the addition and the script word
// beside it, from the edge of the scene's speech to that word's end or from the word's
// start to where speech stops.
#include "speech/narration_departures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "speech/heard_words.h"

namespace {

using Kind = vf::ScriptDeparture::Kind;
using Departures = std::vector<std::vector<vf::ScriptDeparture>>;

// Heard words as "word@start-end ..."; "?" is speech the recognizer could not place.
using vf::test::heard_words;

TEST(NarrationDepartures, AddedAndDroppedWordsAtEitherEnd) {
    const char* two_scenes = "The king rode home.\nWhen the queen slept.";
    const struct {
        const char* what;
        const char* script;
        const char* heard;
        std::vector<vf::TimeSpan> pauses;
        Departures expected;
    } cases[] = {
        {"read as written",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 when@2.0-2.2 the@2.2-2.3 "
         "queen@2.3-2.6 slept@2.6-3.0",
         {{0.0, 0.5}, {1.7, 2.0}, {3.0, 3.4}},
         {{}, {}}},
        {"a word misheard is no departure",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 ?@1.0-1.3 home@1.3-1.7 when@2.0-2.2 the@2.2-2.3 "
         "queen@2.3-2.6 slept@2.6-3.0",
         {{0.0, 0.5}, {1.7, 2.0}, {3.0, 3.4}},
         {{}, {}}},
        {"an opener with its comma",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 ?@2.1-2.5 when@2.75-2.95 "
         "the@2.95-3.05 queen@3.05-3.35 slept@3.35-3.75",
         {{0.0, 0.5}, {1.7, 2.1}, {2.5, 2.75}, {3.75, 4.1}},
         {{}, {{Kind::added_before, "when", {}, 2.1, 2.95}}}},
        {"a word's length of speech between words placed side by side",
         "The king rode home at dusk.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.75-2.0 at@2.0-2.1 dusk@2.1-2.5 "
         "when@2.8-3.0 the@3.0-3.1 queen@3.1-3.4 slept@3.4-3.8",
         {{0.0, 0.5}, {2.5, 2.8}, {3.8, 4.2}},
         {{}, {}}},
        {"a word heard stretched over the words beside it",
         "The king rode to the end of the road.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 to@1.3-1.4 the@1.4-1.9 road@1.9-2.3 "
         "when@2.6-2.8 the@2.8-2.9 queen@2.9-3.2 slept@3.2-3.6",
         {{0.0, 0.5}, {2.3, 2.6}, {3.6, 4.0}},
         {{}, {}}},
        {"words heard as a later word before misheard last words are not dropped",
         "The king rode on the day of the storm.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 on@1.3-1.4 the@1.4-1.5 ?@2.0-2.4 "
         "when@2.7-2.9 the@2.9-3.0 queen@3.0-3.3 slept@3.3-3.7",
         {{0.0, 0.5}, {2.4, 2.7}, {3.7, 4.0}},
         {{}, {}}},
        {"a short opener with no pause after it",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 ?@2.0-2.25 when@2.25-2.45 "
         "the@2.45-2.55 queen@2.55-2.85 slept@2.85-3.25",
         {{0.0, 0.5}, {1.7, 2.0}, {3.25, 3.6}},
         {{}, {{Kind::added_before, "when", {}, 2.0, 2.45}}}},
        {"a first word heard a little after the onset",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 when@2.1-2.3 the@2.3-2.4 "
         "queen@2.4-2.7 slept@2.7-3.1",
         {{0.0, 0.5}, {1.7, 2.0}, {3.1, 3.4}},
         {{}, {}}},
        {"a phrase added after misheard last words",
         "The king rode slowly home.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 ?@1.3-2.9 when@3.3-3.5 the@3.5-3.6 "
         "queen@3.6-3.9 slept@3.9-4.3",
         {{0.0, 0.5}, {2.9, 3.3}, {4.3, 4.6}},
         {{{Kind::added_after, "home", {}, 1.3, 2.9}}, {}}},
        {"last words misheard at their reading time",
         "The king rode slowly home.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 ?@1.3-2.2 when@2.6-2.8 the@2.8-2.9 "
         "queen@2.9-3.2 slept@3.2-3.6",
         {{0.0, 0.5}, {2.2, 2.6}, {3.6, 4.0}},
         {{}, {}}},
        {"a phrase added after the last word",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 ?@1.9-2.6 when@3.0-3.2 "
         "the@3.2-3.3 queen@3.3-3.6 slept@3.6-4.0",
         {{0.0, 0.5}, {1.7, 1.9}, {2.6, 3.0}, {4.0, 4.4}},
         {{{Kind::added_after, "home", {}, 1.3, 2.6}}, {}}},
        {"first and last words dropped",
         "The king rode home.\nThen the queen slept well.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 the@2.1-2.2 queen@2.2-2.5 "
         "slept@2.5-2.9",
         {{0.0, 0.5}, {1.7, 2.1}, {2.9, 3.4}},
         {{}, {{Kind::dropped, "then"}, {Kind::dropped, "well"}}}},
        {"an opener heard as the first word, the real one after it",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 when@2.0-2.25 the@2.6-2.7 "
         "queen@2.7-3.0 slept@3.0-3.4",
         {{0.0, 0.5}, {1.7, 2.0}, {3.4, 3.8}},
         {{}, {{Kind::added_before, "when", {}, 2.0, 2.6}}}},
        {"added speech beside a lone placed word is not listed",
         two_scenes,
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 when@2.0-2.25 the@2.6-2.7 "
         "?@2.7-3.0 slept@3.0-3.4",
         {{0.0, 0.5}, {1.7, 2.0}, {3.4, 3.8}},
         {{}, {}}},
        {"a word heard in a pause was not said",
         "The king rode home.\nThen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 then@1.85-2.0 the@2.1-2.2 "
         "queen@2.2-2.5 slept@2.5-2.9",
         {{0.0, 0.5}, {1.7, 2.1}, {2.9, 3.4}},
         {{}, {{Kind::dropped, "then"}}}},
        {"words heard as a later word are not dropped",
         "She went there after school and counted.\nWhen the queen slept.",
         "she@0.5-0.7 went@0.7-1.0 and@1.0-1.2 ?@1.2-1.9 counted@1.9-2.3 when@2.6-2.8 "
         "the@2.8-2.9 queen@2.9-3.2 slept@3.2-3.6",
         {{0.0, 0.5}, {2.3, 2.6}, {3.6, 4.0}},
         {{}, {}}},
        {"the last word dropped where the recording ends",
         "The king rode home.\nWhen the queen slept well.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 when@2.1-2.3 the@2.3-2.4 "
         "queen@2.4-2.6 slept@2.6-2.9",
         {{0.0, 0.5}, {1.7, 2.1}},
         {{}, {{Kind::dropped, "well"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto script = vf::parse_script(c.script);
        const auto words = heard_words(c.heard);
        const auto match = vf::align_narration(script, words, c.pauses);
        const auto segments = vf::script_segments(script, words, c.pauses, match);
        const double duration = std::max(c.pauses.back().end, words.back().end);
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(vf::narration_departures(script, words, c.pauses, match, segments, duration),
                  c.expected);
    }
}

// Heard words read at `pace` seconds per letter (and one for the gap after each); the
// first `unheard` are replaced by a long stretch of something else.
std::vector<vf::RecognizedWord> read_at(const vf::ScriptText& script, double pace, size_t unheard) {
    std::vector<vf::RecognizedWord> out;
    double t = 0.0;
    for (size_t k = 0; k < script.words.size(); ++k) {
        const double length =
            k < unheard ? 2.0 : pace * (static_cast<double>(script.words[k].size()) + 1.0);
        out.push_back({k < unheard ? "?" : script.words[k], t, t + length});
        t += length;
    }
    return out;
}

TEST(NarratorPace, MeasuredOnWordsHeardAsWritten) {
    const auto script = vf::parse_script(
        "The king rode home at dusk and the queen slept while the old dog watched the door.");
    const struct {
        const char* what;
        double pace;
        size_t unheard;
        double expected;
    } cases[] = {
        {"a fast narrator", 0.05, 0, 0.05},
        {"misheard words do not count", 0.07, 4, 0.07},
        {"too few heard: a typical pace", 0.05, 8, 0.065},
        {"beyond what a narrator reads: bounded", 0.2, 0, 0.09},
        {"faster than speech: bounded", 0.01, 0, 0.045},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto words = read_at(script, c.pace, c.unheard);
        const auto match = vf::align_narration(script, words, {});
        EXPECT_NEAR(vf::seconds_per_letter(script, words, match), c.expected, 1e-9);
    }
}

}  // namespace
