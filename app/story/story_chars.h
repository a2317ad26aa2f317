#pragma once
// Character-level helpers for reading and cutting story text. Text is UTF-8; positions
// are byte offsets and always fall on character boundaries. Malformed bytes decode as
// single replacement characters, so any input can be scanned safely.
#include <string>
#include <string_view>

namespace vf::story_chars {

struct Decoded {
    char32_t cp = 0;
    size_t len = 0;
};

Decoded decode_multibyte(std::string_view text, size_t pos);
// The character that begins at pos (pos < text.size()).
inline Decoded decode(std::string_view text, size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte < 0x80 ? Decoded{byte, 1} : decode_multibyte(text, pos);
}
// Start of the character that ends just before pos (pos > 0).
size_t previous(std::string_view text, size_t pos);

// Simple case folding for keyword comparison; the Turkish dotted and dotless i both fold
// to "i" so that "GÖRSEL", "METİN" and "MEDYA" read as their lower-case keywords.
char32_t fold_other(char32_t c);
inline char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return fold_other(c);
}
bool is_space_other(char32_t c);
inline bool is_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    return is_space_other(c);
}
bool is_word(char32_t c);
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Number of characters.
size_t length(std::string_view text);
// Byte offset of the character with the given index (text.size() when past the end).
size_t offset_of(std::string_view text, size_t chars);
std::string lower(std::string_view text);
void append(std::string& out, char32_t c);

// Matches a lower-case keyword case-insensitively at pos; returns the end or npos.
size_t match_ci(std::string_view text, size_t pos, std::u32string_view keyword);

size_t skip_spaces(std::string_view text, size_t pos, size_t end);
size_t skip_blanks(std::string_view text, size_t pos, size_t end);
// Whitespace runs become single blanks; the ends are trimmed.
std::string collapse(std::string_view text);
// Whitespace trimmed at both ends.
std::string_view trim(std::string_view text);

}  // namespace vf::story_chars
