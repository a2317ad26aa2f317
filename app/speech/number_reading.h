#pragma once
// How a number written in digits is read aloud in a story's language, so that the
// recognizer's vocabulary and the comparison of script and speech expect the words the
// narrator actually says ("1952'de" is said "bin dokuz yüz elli ikide").
#include <string>
#include <vector>

namespace vf {

// Turkish readings of a script token made of digits, optionally with a decimal comma
// ("3,5"), thousands dots ("1.500") and an apostrophe suffix ("1970'lerde", "3'üncü",
// "2'nci"). Each reading is the spoken words separated by spaces, spelled the Turkish
// way, the suffix joined to the last word as it is said. Empty for any other token.
std::vector<std::string> turkish_number_readings(const std::string& token);

// The text with every number written in digits ("1952'de", "2,5", "1.500") replaced by
// its Turkish reading, so a subtitle and a scene compare word for word whichever of the
// two spells the number out. Punctuation around a number stays.
std::string turkish_numbers_read_aloud(const std::string& text);

// The Turkish cardinal of a whole number ("yüz on yedi"); empty beyond the billions.
std::string turkish_cardinal(long long n);

// English readings of a number token beyond plain digits (those are read by
// number_readings): ordinals ("3rd", "21st"), decades ("1970s") and decimals ("3.5").
// Words separated by spaces; empty for any other token.
std::vector<std::string> english_number_readings(const std::string& token);

}  // namespace vf
