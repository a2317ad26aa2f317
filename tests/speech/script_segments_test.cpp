// Where each piece of the script starts in the narration: the words decide which side
// of a cut they fall on, the pauses where the cut goes.
#include <gtest/gtest.h>

#include <vector>

#include "speech/heard_words.h"
#include "speech/recognizer_alignment.h"
#include "speech/recognizer_script.h"

namespace {

TEST(ScriptSegments, PiecesStartWhereTheirSpeechResumes) {
    const struct {
        const char* what;
        const char* script;
        const char* heard;
        std::vector<vf::TimeSpan> pauses;
        double last_start;  // where the last piece starts
    } cases[] = {
        // "Well, when the king came": the added word and the comma after it belong to
        // the new piece; the cut is where the voice resumes after the longer pause.
        {"added word",
         "The king rode home.\nWhen the king came.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 king@2.1-2.4 when@2.55-2.8 "
         "the@2.8-2.9 king@2.9-3.2 came@3.2-3.6",
         {{0.0, 0.5}, {1.7, 2.1}, {2.4, 2.55}, {3.6, 4.0}},
         2.1},
        // "The little man" for "Then the little man": not inside the pause where the
        // missing word would have been, but at the voice.
        {"dropped word",
         "The king rode home.\nThen the little man bowed.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 the@2.2-2.35 little@2.35-2.7 "
         "man@2.7-3.0 bowed@3.0-3.4",
         {{0.0, 0.5}, {1.7, 2.2}, {3.4, 4.0}},
         2.2},
        // A long breath inside the first piece, whose last words were not heard, is not
        // the break: the words still to be read there need the time after it.
        {"breath inside a piece",
         "The king rode slowly home.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 when@2.9-3.1 the@3.1-3.2 queen@3.2-3.5 "
         "slept@3.5-3.9",
         {{0.0, 0.5}, {1.3, 2.3}, {2.6, 2.9}, {3.9, 4.2}},
         2.9},
        // No pause between the pieces and a missed first word: the cut goes to a word
        // edge, never into the last heard word.
        {"no pause",
         "The king rode home\nand the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 the@1.95-2.1 queen@2.1-2.4 "
         "slept@2.4-2.8",
         {{0.0, 0.5}, {2.8, 3.2}},
         1.7},
        // Speech the recognizer could not place still opens the new piece.
        {"unplaced speech",
         "The king rode home.\nWhen the queen slept.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 ?@2.0-2.3 when@2.3-2.5 "
         "the@2.5-2.6 queen@2.6-2.9 slept@2.9-3.3",
         {{0.0, 0.5}, {1.7, 2.0}, {3.3, 3.6}},
         2.0},
        // "So he grabbed the lamp." after "...close to the rocks.": "So", heard as "the"
        // after the break, takes the place of the first piece's "the"; a lone word beyond
        // the piece's run of heard words does not hold the cut back from the break.
        {"lone word after a break",
         "He ran close to the rocks.\nHe grabbed the lamp.",
         "he@0.5-0.7 ran@0.7-1.0 close@1.0-1.3 to@1.3-1.45 ?@1.45-1.8 the@2.3-2.45 ?@2.45-2.6 "
         "he@2.6-2.8 grabbed@2.8-3.2 the@3.2-3.3 lamp@3.3-3.7",
         {{0.0, 0.5}, {1.8, 2.3}, {3.7, 4.0}},
         2.3},
        // "..., just sitting there. At noon her young brother came home.": the comma's
        // pause before the added words is shorter than the narrator's break after "home",
        // so the cut waits for the break, although the new piece's unheard first words
        // would fit the longer stretch after the comma.
        {"comma pause before a break",
         "The king rode home.\nHe saw the mast.\nAt noon her young brother came home.",
         "the@0.5-0.7 king@0.7-1.0 rode@1.0-1.3 home@1.3-1.7 he@2.0-2.2 saw@2.2-2.5 "
         "the@2.5-2.6 mast@2.6-3.0 ?@3.15-3.4 ?@3.4-3.9 ?@4.2-4.5 ?@4.5-4.9 ?@4.9-5.2 "
         "home@5.2-5.6",
         {{0.0, 0.5}, {1.7, 2.0}, {3.0, 3.15}, {3.9, 4.2}, {5.6, 6.0}},
         4.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto segments = vf::script_segments(vf::parse_script(c.script),
                                                  vf::test::heard_words(c.heard), c.pauses);
        ASSERT_EQ(segments.size(), vf::parse_script(c.script).pieces.size());
        EXPECT_NEAR(segments[0].start, 0.5, 1e-9);
        EXPECT_NEAR(segments.back().start, c.last_start, 1e-9);
        for (size_t i = 1; i < segments.size(); ++i)
            EXPECT_LE(segments[i - 1].end, segments[i].start);
    }
}

}  // namespace
