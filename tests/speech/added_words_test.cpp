// Naming the words a narrator added, from two hearings of their stretch of audio.
#include "speech/added_words.h"

#include <gtest/gtest.h>

#include "speech/heard_words.h"

namespace {

using Kind = vf::ScriptDeparture::Kind;

TEST(NamedAddition, OnlyWhatBothHearingsAgreeOn) {
    const struct {
        const char* what;
        Kind kind;
        const char* anchor;
        const char* beside;
        const char* freely;
        const char* expected;
    } cases[] = {
        {"an opener both hear", Kind::added_before, "ali", "yani@0.1-0.4:1 ali@0.5-0.8:1",
         "yani@0.1-0.4:0.99 iyi@0.5-0.8:0.5", "yani"},
        {"words after the script word", Kind::added_after, "cellar",
         "cellar@0.0-0.4:0.9 i@0.5-0.6:0.95 think@0.6-0.9:1", "i@0.5-0.6:0.7 think@0.6-0.9:1",
         "i think"},
        {"the free hearing also hears the script word", Kind::added_after, "dog",
         "dog@0.0-0.3:1 big@0.5-0.8:0.97", "dog@0.0-0.3:1 big@0.5-0.8:0.9", "big"},
        {"the script word not heard at the edge", Kind::added_before, "when",
         "well@0.1-0.4:1 when@0.5-0.7:1 the@0.7-0.8:1", "well@0.1-0.4:1", ""},
        {"the script word heard as another", Kind::added_before, "o", "ile@0.1-0.4:1 ya@0.5-0.6:1",
         "ile@0.1-0.4:1", ""},
        {"an added word heard without a clear posterior", Kind::added_before, "o",
         "ile@0.1-0.4:0.77 o@0.5-0.6:0.99", "ile@0.1-0.4:0.71 o@0.5-0.6:1", ""},
        {"the free hearing hears more", Kind::added_after, "cellar",
         "cellar@0.0-0.4:0.9 think@0.5-0.9:1", "i@0.45-0.55:0.7 think@0.6-0.9:1", ""},
        {"the free hearing hears other words", Kind::added_after, "gördü",
         "gördü@0.0-0.4:1 çok@0.5-0.8:0.95", "gördü@0.0-0.4:1 yok@0.5-0.8:0.9", ""},
        {"nothing but the script word", Kind::added_before, "she", "she@0.5-0.7:1", "she@0.5-0.7:1",
         ""},
        {"a dropped word is not named", Kind::dropped, "then", "a@0.0-0.2:1 then@0.3-0.5:1",
         "a@0.0-0.2:1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vf::ScriptDeparture departure{c.kind, c.anchor};
        EXPECT_EQ(vf::named_addition(departure, vf::test::heard_words(c.beside),
                                     vf::test::heard_words(c.freely)),
                  c.expected);
    }
}

}  // namespace
