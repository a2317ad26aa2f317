// Narrations written apart from the ones the recogniser's rules were worked out on, each
// first run only once those rules stood: voices, speeds and music levels used nowhere
// else, words added with no pause around them, and scenes that open with a number
// written as digits. Their first figures told how the build does on narrations nobody
// had looked at; any rule changed for them since is tested on them here.
#include <gtest/gtest.h>

#include "controllers/narration_assembly.h"

namespace vf {
namespace {

using test::NarrationCase;
using test::StrayNarrationBuild;

const NarrationCase HELD_OUT_CASES[] = {
    {"held_out_scottish_voice_music_22dB",
     "en-gb-scotland",
     180,
     22.0,
     {
         {"The fisherman's daughter woke before the sun.",
          "The fisherman's daughter woke before the sun.", 0.4},
         {"She pulled on her boots and walked to the harbour.",
          "So she pulled on her boots and walked to the harbour.",
          0.3,
          {"added_before:she=so"}},
         {"1998 was the year a storm sank her father's boat.",
          "Nineteen ninety eight was the year a storm sank her father's boat.", 0.25},
         {"Now the harbour was quiet and the nets hung dry.",
          "The harbour was quiet and the nets hung dry.",
          0.3,
          {"dropped:now"}},
         {"She counted 3 gulls on the broken mast.",
          "She counted three gulls on the broken mast, just sitting there.",
          0.35,
          {"added_after:mast=just sitting there"}},
         {"At noon her brother came running down the hill.",
          "At noon her brother came running.",
          0.3,
          {"dropped:down the hill"}},
         {"He said the old boat had been found.",
          "He said the old boat had really been found.",
          0.4,
          {"added_after:had=really"}},
     }},
    {"held_out_turkish_female_voice_music_17dB",
     "tr+f4",
     155,
     17.0,
     {
         {"1923'te bu evde bir terzi yaşardı.",
          "Bin dokuz yüz yirmi üçte bu evde bir terzi yaşardı.", 0.4},
         {"Terzi her gün 12 gömlek dikerdi.",
          "Yani terzi her gün on iki gömlek dikerdi.",
          0.3,
          {"added_before:terzi=yani"}},
         {"5'inci sokakta herkes onu tanırdı.", "Beşinci sokakta herkes onu tanırdı.", 0.25},
         {"Sonra bir gün dükkânı kapandı.", "Bir gün dükkânı kapandı.", 0.3, {"dropped:sonra"}},
         {"Komşular 1980'lerde onu hâlâ hatırlıyordu.",
          "Komşular bin dokuz yüz seksenlerde onu hâlâ hatırlıyordu, çok özlüyorlardı.",
          0.35,
          {"added_after:hatırlıyordu=çok özlüyorlardı"}},
         {"Şimdi evin önünde küçük bir çeşme var.",
          "Evin önünde küçük bir çeşme var.",
          0.3,
          {"dropped:şimdi"}},
         {"Çeşmenin suyu 4,5 derece soğuktur.",
          "Çeşmenin suyu dört virgül beş derece soğuktur gerçekten.",
          0.4,
          {"added_after:soğuktur=gerçekten"}},
     },
     0.1},
    {"held_out_caribbean_voice_slow_music_19dB",
     "en-029",
     160,
     19.0,
     {
         {"The baker opened his shop on the corner of Mill Street.",
          "The baker opened his shop on the corner of Mill Street.", 0.4},
         {"In 1987 the street had only four houses.",
          "Back then in nineteen eighty seven the street had only four houses.",
          0.3,
          {"added_before:in=back then"}},
         {"Every morning he baked 200 loaves of bread.",
          "Every morning he baked two hundred loaves of bread, sometimes more.",
          0.35,
          {"added_after:bread=sometimes more"}},
         {"Then the children came in for warm rolls.",
          "The children came in for warm rolls.",
          0.25,
          {"dropped:then"}},
         {"One winter the oven broke down completely.",
          "One winter the oven broke down.",
          0.4,
          {"dropped:completely"}},
         {"The whole street helped him build a new one.",
          "Well the whole street helped him build a new one.",
          0.3,
          {"added_before:the=well"}},
     }},
    {"held_out_turkish_male_voice_slow_music_23dB",
     "tr+m5",
     145,
     23.0,
     {
         {"Dedem 1961'de bir bakkal dükkânı açtı.",
          "Dedem bin dokuz yüz altmış birde bir bakkal dükkânı açtı.", 0.4},
         {"Dükkân köyün tek yoluna bakıyordu.",
          "Ve dükkân köyün tek yoluna bakıyordu.",
          0.3,
          {"added_before:dükkân=ve"}},
         {"18 yaşındaki babam ona yardım ederdi.", "On sekiz yaşındaki babam ona yardım ederdi.",
          0.25},
         {"Sonra köye asfalt yol yapıldı.", "Köye asfalt yol yapıldı.", 0.35, {"dropped:sonra"}},
         {"Şehirden gelen arabalar dükkânın önünde dururdu.",
          "Şehirden gelen arabalar dükkânın önünde dururdu, her gün onlarca araba.",
          0.3,
          {"added_after:dururdu=her gün onlarca araba"}},
         {"Dedem 2,5 ton un satardı.", "Dedem iki virgül beş ton un satardı.", 0.4},
     },
     0.1},
};

INSTANTIATE_TEST_SUITE_P(HeldOutNarrations, StrayNarrationBuild,
                         ::testing::ValuesIn(HELD_OUT_CASES),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vf
