// Numbers, circumflexed letters and foreign names as a narrator reads them.
#include "speech/number_reading.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "speech/recognizer_lexicon.h"
#include "speech/recognizer_script.h"

namespace {

using Readings = std::vector<std::string>;

TEST(TurkishNumbers, ReadWithTheirSuffixesAsSpoken) {
    const struct {
        const char* token;
        const char* spoken;
    } cases[] = {
        {"3", "üç"},
        {"117", "yüz on yedi"},
        {"1952'de", "bin dokuz yüz elli ikide"},
        {"1970'lerde", "bin dokuz yüz yetmişlerde"},
        {"2024'te", "iki bin yirmi dörtte"},
        {"60'ta", "altmışta"},
        {"10'da", "onda"},
        {"117'nin", "yüz on yedinin"},
        {"100'ün", "yüzün"},
        {"4'e", "dörde"},  // the t softens before a vowel
        {"2'nci", "ikinci"},
        {"6'ncı", "altıncı"},
        {"3'ncü", "üçüncü"},
        {"4'üncü", "dördüncü"},
        {"1'inci", "birinci"},
        {"40'ıncı", "kırkıncı"},
        {"9'uncu", "dokuzuncu"},
        {"3'üncüsü", "üçüncüsü"},
        {"1000", "bin"},
        {"2000", "iki bin"},
        {"1.500", "bin beş yüz"},
        {"1000000", "bir milyon"},
        {"3.000.000'dan", "üç milyondan"},
        {"0", "sıfır"},
        {"3,5", "üç virgül beş"},
        {"0,05", "sıfır virgül sıfır beş"},
        {"2,75'lik", "iki virgül yetmiş beşlik"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vf::turkish_number_readings(c.token), Readings{c.spoken}) << c.token;

    for (const char* other : {"abc", "12a", "'de", "1952'", "3,", "1234567890123"})
        EXPECT_TRUE(vf::turkish_number_readings(other).empty()) << other;
}

TEST(TurkishNumbers, ReadAloudInRunningText) {
    const struct {
        const char* written;
        const char* spoken;
    } cases[] = {
        {"1952'de küçük bir kasaba.", "bin dokuz yüz elli ikide küçük bir kasaba."},
        {"Fiyatı 2,5 altın, sonra 3.", "Fiyatı iki virgül beş altın, sonra üç."},
        {"Bu defter 1.500 sayfaydı.", "Bu defter bin beş yüz sayfaydı."},
        {"\xE2\x80\x9C"
         "40\xE2\x80\x99\xC4\xB1nc\xC4\xB1\xE2\x80\x9D yıl",
         "\xE2\x80\x9C"
         "kırkıncı\xE2\x80\x9D yıl"},  // typographic quotes and apostrophe
        {"Yıl 1970'LERDE geçti", "Yıl bin dokuz yüz yetmişlerde geçti"},
        {"A4 kâğıt, 12a numara", "A4 kâğıt, 12a numara"},
        {"bin dokuz yüz elli iki de", "bin dokuz yüz elli iki de"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vf::turkish_numbers_read_aloud(c.written), c.spoken) << c.written;
}

TEST(EnglishNumbers, OrdinalsDecadesAndDecimals) {
    const struct {
        const char* token;
        const char* spoken;
    } table[] = {
        {"1st", "first"},
        {"3rd", "third"},
        {"21st", "twenty first"},
        {"12th", "twelfth"},
        {"20th", "twentieth"},
        {"1970s", "nineteen seventies"},
        {"1980's", "nineteen eighties"},
        {"3.5", "three point five"},
        {"0.25", "zero point two five"},
    };
    for (const auto& c : table)
        EXPECT_EQ(vf::english_number_readings(c.token), Readings{c.spoken}) << c.token;
    for (const char* other : {"12", "abc", "3rdx", "1.", "th"})
        EXPECT_TRUE(vf::english_number_readings(other).empty()) << other;
}

TEST(TurkishLexicon, NumbersNamesAndCircumflexes) {
    using L = vf::ScriptLanguage;
    vf::PronunciationDictionary dict;
    dict.add("washington", "W AA SH IH NG T AH N");

    const auto year = dict.pronounce("1952'de", L::Turkish);
    ASSERT_EQ(year.size(), 1u);
    EXPECT_EQ(year.front(), "B IY N D OW K UW Z Y UW Z EH L IY IY K IY D EH");

    // A foreign name keeps its dictionary reading, with the Turkish suffix after it.
    const auto name = dict.pronounce("washington'da", L::Turkish);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.front(), "W AA SH IH NG T AH N D AA");
    EXPECT_NE(std::find(name.begin(), name.end(), "W AA SH IY NG T OW N D AA"), name.end());

    EXPECT_EQ(dict.pronounce("kâğıt", L::Turkish), Readings{"K Y AA AH T"});
    EXPECT_EQ(dict.pronounce("rüzgâr", L::Turkish), Readings{"R UW Z G Y AA R"});
    EXPECT_EQ(dict.pronounce("millî", L::Turkish), Readings{"M IY L IY"});
    EXPECT_EQ(dict.pronounce("hala", L::Turkish), Readings{"HH AA L AA"});

    const struct {
        const char* word;
        bool foreign;
    } words[] = {
        {"washington", true}, {"shakespeare", true}, {"chicago", true},   {"beethoven", true},
        {"facebook", true},   {"kennedy", true},     {"churchill", true}, {"xerox", true},
        {"istanbul", false},  {"çocuk", false},      {"kâğıt", false},    {"ankara", false},
        {"hey", false},       {"saat", false},       {"reis", false},     {"müzik", false},
    };
    for (const auto& w : words)
        EXPECT_EQ(vf::looks_foreign_in_turkish(w.word), w.foreign) << w.word;
}

TEST(TurkishLexicon, NumbersStayOneScriptWord) {
    const auto script = vf::parse_script("Nüfus 1.500 kişiydi; oran 3,5 idi. 1952'de bitti.");
    EXPECT_EQ(script.words, (std::vector<std::string>{"nüfus", "1.500", "kişiydi", "oran", "3,5",
                                                      "idi", "1952'de", "bitti"}));
    EXPECT_EQ(script.sentences.size(), 2u);
}

}  // namespace
