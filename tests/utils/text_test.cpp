#include "utils/text.h"

#include <gtest/gtest.h>

namespace {

struct NormalizeCase {
    const char* input;
    const char* expected;
};

TEST(NormalizeText, ProducesComparableText) {
    const NormalizeCase cases[] = {
        {"Şemsiye, ÜÇ elma!", "semsiye 3 elma"},
        {"Sześćdziesiąt dwa lata", "62 lata"},
        {"It's on,\nthe table", "it s 10 the table"},
        {"İstanbul IŞIK", "istanbul isik"},
        {"?!... — «»", ""},
        {"", ""},
        // Full case folding, compatibility forms and the letters NFKD leaves alone.
        {"Straße", "strasse"},
        {"ＦＵＬＬ　ＷＩＤＴＨ１２", "full width12"},
        {"Łódź ØRESUND Æble", "lodz oresund aeble"},
        // Line breaks become blanks before two-word keys are looked up.
        {"Sześćdziesiąt\r\ndwa", "60 2"},
        {"szescdziesiat\ndwa", "62"},
        // Two-word keys need exactly one blank; punctuation still separates at that point.
        {"szescdziesiat  dwa", "60 2"},
        {"szescdziesiat, dwa", "60 2"},
        {"szescdziesieciu jednego", "61"},
        {"siedemnastoletnia", "17 letnia"},
        // Whole words only; the underscore is part of a word.
        {"bone onion on_the", "bone onion on_the"},
        {"twenty one", "20 1"},
        {"Dokuz yüz BİN", "9 100 1000"},
        {"  tabs\tand\u00a0spaces  ", "tabs and spaces"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vf::normalize_text(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(NormalizeText, SurvivesInvalidUtf8) {
    EXPECT_EQ(vf::normalize_text("ab\xff\xfe cd\xc3"), "ab cd");
}

TEST(RemoveDiacritics, MapsAndStripsMarks) {
    EXPECT_EQ(vf::remove_diacritics("łıđøæß"), "lidoaess");
    EXPECT_EQ(vf::remove_diacritics("ąćęńóśźż çğöşü"), "acenoszz cgosu");
    EXPECT_EQ(vf::remove_diacritics("plain, Text!"), "plain, Text!");
}

TEST(TrimText, DropsUnicodeSpacesAtBothEnds) {
    EXPECT_EQ(vf::trim_text(" \t\u00A0Yeni s\u00FCr\u00FCm\u3000\n"), "Yeni s\u00FCr\u00FCm");
    EXPECT_EQ(vf::trim_text("a \u00A0 b"), "a \u00A0 b");
    EXPECT_EQ(vf::trim_text("\u2003"), "");
}

}  // namespace
