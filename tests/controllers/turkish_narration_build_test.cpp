// Turkish narrations built from the audio alone: numbers written as digits with their
// suffixes and read aloud as words, a circumflexed word, a foreign name, and a narrator
// who adds, drops or changes words at a scene's start or end.
#include <gtest/gtest.h>

#include "controllers/narration_assembly.h"

namespace vf {
namespace {

using test::NarrationCase;
using test::StrayNarrationBuild;

// Each case gives a test name, a voice name, a number, a dB level that matches the name, the
// scenes and a final value. Each scene pairs the written text with what the narrator says, where
// digits such as 1970'lerde or 2,5 are spoken as words and one spoken text holds a | between its
// two sentences, then a number and optional tags: added_before and added_after name the word next
// to extra speech, dropped lists written words left unsaid, and changed lists written words
// replaced, as yemek yediler becomes çorba içtiler.
const NarrationCase TURKISH_CASES[] = {
    {"turkish_female_voice_slow_music_15dB",
     "tr+f3",
     140,
     15.0,
     {
         {"Fatma Hanım 1970'lerde İstanbul'da öğretmenlik yaptı.",
          "Fatma Hanım bin dokuz yüz yetmişlerde İstanbul'da öğretmenlik yaptı.", 0.35},
         {"Her sabah 7'de okulun kapısını açardı.", "Her sabah yedide okulun kapısını açardı.",
          0.3},
         {"Bir gün sınıfa yeni bir öğrenci geldi. Adı Ali'ydi.",
          "Bir gün sınıfa yeni bir öğrenci geldi.|Adı Ali'ydi.", 0.25},
         {"Ali 2'nci sırada oturdu ve hiç konuşmadı.",
          "Yani, Ali ikinci sırada oturdu ve hiç konuşmadı.",
          0.3,
          {"added_before:ali"}},
         {"Fatma Hanım ona kâğıt ve kalem verdi.", "Fatma Hanım ona kâğıt ve kalem verdi.", 0.4},
         {"Ali ilk resmini çizdi: denizde bir gemi.",
          "Ali ilk resmini çizdi.",
          0.3,
          {"dropped:denizde bir gemi"}},
         {"Yıllar sonra o resim 3'üncü ödülü kazandı.",
          "Yıllar sonra o resim üçüncü ödülü kazandı.", 0.3},
     },
     0.1},
    {"turkish_voice_music_20dB",
     "tr",
     165,
     20.0,
     {
         {"1952'de küçük bir balıkçı kasabasında yaşlı bir adam yaşardı.",
          "Bin dokuz yüz elli ikide küçük bir balıkçı kasabasında yaşlı bir adam yaşardı.", 0.5},
         {"O gece deniz çok sakin görünüyordu.",
          "Evet, o gece deniz çok sakin görünüyordu.",
          0.3,
          {"added_before:o"}},
         {"Adam 3 ağını alıp kayığına bindi.", "Adam üç ağını alıp kayığına bindi.", 0.25},
         {"Kıyıdan 117 kulaç uzaklaştığında bir ışık gördü.",
          "Kıyıdan yüz on yedi kulaç uzaklaştığında bir ışık gördü, çok parlak bir ışık.",
          0.4,
          {"added_after:gördü"}},
         {"Sonra ışık yavaşça suyun altına battı.",
          "Işık yavaşça suyun altına battı.",
          0.3,
          {"dropped:sonra"}},
         {"Adam o gün hiçbir şey yakalayamadı ama mutluydu.",
          "Adam o gün hiçbir şey yakalayamadı.",
          0.5,
          {"dropped:ama mutluydu"}},
     },
     0.1},
    {"turkish_voice_fast_music_25dB",
     "tr+m3",
     185,
     25.0,
     {
         {"Kervan 1453'te şehre vardı.", "Kervan bin dört yüz elli üçte şehre vardı.", 0.3},
         {"Tüccarlar 40 deve ile gelmişti.",
          "Tüccarlar kırk deve ile gelmişti, belki daha fazla.",
          0.25,
          {"added_after:gelmişti"}},
         {"Şimdi pazarda ipek ve baharat satılıyordu.",
          "Pazarda ipek ve baharat satılıyordu.",
          0.3,
          {"dropped:şimdi"}},
         {"Genç bir çırak fiyatı 2,5 altına düşürdü.",
          "Genç bir çırak fiyatı iki virgül beş altına düşürdü.", 0.5},
         {"Yaşlı tüccar çok kızdı.", "Tabii, yaşlı tüccar çok kızdı.", 0.3, {"added_before:yaşlı"}},
         {"Ama sonunda anlaştılar ve birlikte yemek yediler.",
          "Ama sonunda anlaştılar ve birlikte çorba içtiler.",
          0.4,
          {"changed:yemek yediler"}},
         {"Washington'dan gelen bir gezgin her şeyi defterine yazdı.",
          "Vaşingtondan gelen bir gezgin her şeyi defterine yazdı.", 0.3},
         {"Bu defter 1.500 sayfaydı.", "Bu defter bin beş yüz sayfaydı.", 0.3},
     },
     0.1},
};

// Runs every StrayNarrationBuild test once per case; the name generator makes each case's name
// part of the test name, so names must stay unique and hold only letters, digits and underscores,
// as googletest requires. A failure thus reports, for example,
// TurkishNarrations/StrayNarrationBuild.<test>/turkish_voice_music_20dB.
INSTANTIATE_TEST_SUITE_P(TurkishNarrations, StrayNarrationBuild, ::testing::ValuesIn(TURKISH_CASES),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vf
