// Narrations kept apart from the ones the recogniser was tuned on: voices, speeds and
// music levels used nowhere else, words added with no pause around them, and scenes
// that open with a number written as digits. Their figures tell how the build does on
// narrations nobody has looked at.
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
};

INSTANTIATE_TEST_SUITE_P(HeldOutNarrations, StrayNarrationBuild,
                         ::testing::ValuesIn(HELD_OUT_CASES),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vf
