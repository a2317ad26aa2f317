#pragma once
// The scorers compare texts as sequences of Unicode code points, so every text is
// decoded from UTF-8 once, before any scoring.
#include <string>
#include <string_view>

namespace vf {

// Decodes UTF-8; every byte that does not start a valid sequence (overlong forms,
// surrogates, truncated sequences) becomes U+FFFD on its own, so bad input still scores.
std::u32string decode_utf8(std::string_view text);

// The blank characters that separate words for the token scorers: the Unicode
// whitespace set, without the zero-width space.
inline bool is_word_separator(char32_t c) {
    if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace vf
