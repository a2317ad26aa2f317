/*
 * Offers UTF-8 helpers for story text: decoding and encoding code points, stepping back over them,
 * counting by code point, and case and space tests based on ICU properties. decode_multibyte
 * answers any malformed sequence with U+FFFD and length one, so a caller stepping by that length
 * moves on one byte at a time. lower, collapse and trim build on this and copy bytes they cannot
 * decode unchanged.
 */
#include "story/story_chars.h"

#include <unicode/uchar.h>

namespace vf::story_chars {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// The first continuation byte's range is narrowed for E0, ED, F0 and F4, which refuses overlong
// forms, surrogates and code points past U+10FFFF. Example: C3 A9 gives (0x03 << 6) | 0x29 =
// U+00E9, length 2.
Decoded decode_multibyte(std::string_view text, size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    size_t need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {REPLACEMENT, 1};
    }
    // The whole sequence must fit: a three-byte lead at pos 0 of a two-byte text fails, since 0 +
    // 2 >= 2.
    if (pos + need >= text.size()) return {REPLACEMENT, 1};
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if (b1 < lo || b1 > hi) return {REPLACEMENT, 1};
    cp = (cp << 6) | (b1 & 0x3F);
    for (size_t k = 2; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if (!continuation(b)) return {REPLACEMENT, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1};
}

// pos must be above zero. For 61 C3 A9 and pos 3, the walk stops at 1, which decodes to length 2,
// and 1 + 2 = 3, so 1 is returned. For 61 A9 and pos 2, the decode at 0 has length 1, so 1 is
// returned.
size_t previous(std::string_view text, size_t pos) {
    // Step back over at most three continuation bytes, then confirm that the lead byte
    // really spans up to pos; otherwise the byte before pos stands alone.
    size_t start = pos - 1;
    size_t steps = 0;
    while (start > 0 && steps < 3 && continuation(static_cast<unsigned char>(text[start]))) {
        --start;
        ++steps;
    }
    if (start + decode(text, start).len == pos) return start;
    return pos - 1;
}

// Three letters are mapped to ASCII by hand; every other code point takes ICU's simple lowercase.
char32_t fold_other(char32_t c) {
    switch (c) {
        case 0x130:  // İ
        case 0x131:  // ı
            return U'i';
        case 0x17F:  // long s
            return U's';
        default:
            return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    }
}

// The zero-width space U+200B falls outside the 0x2000 to 0x200A range and is not a space here.
bool is_space_other(char32_t c) {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_word(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    const auto u = static_cast<UChar32>(c);
    // Non-letter, non-digit characters that carry a Unicode numeric value count as word characters
    // too.
    return u_isalnum(u) || u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

size_t length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += decode(text, i).len) ++count;
    return count;
}

// The byte offset where code point number chars begins, or text.size() if the text is shorter. For
// é then a, chars 1 gives 2.
size_t offset_of(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; n < chars && i < text.size(); ++n) i += decode(text, i).len;
    return i;
}

// U+00E9 takes the two-byte branch: 0xC0 | 0x03 and 0x80 | 0x29, giving C3 A9.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Lowercase can change a character's byte length, so the reserve is only a first guess.
std::string lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Decoded d = decode(text, i);
        if (d.cp < 0x80) {
            out.push_back(static_cast<char>(fold(d.cp)));
        } else if (d.cp == 0xFFFD) {
            out.append(text.substr(i, d.len));  // keep malformed bytes as they were
        } else {
            append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.cp))));
        }
        i += d.len;
    }
    return out;
}

// keyword must already be folded, since each text code point is folded before it is compared. The
// result is the byte just past the match, or npos.
size_t match_ci(std::string_view text, size_t pos, std::u32string_view keyword) {
    for (char32_t want : keyword) {
        if (pos >= text.size()) return std::string_view::npos;
        const Decoded d = decode(text, pos);
        if (fold(d.cp) != want) return std::string_view::npos;
        pos += d.len;
    }
    return pos;
}

size_t skip_spaces(std::string_view text, size_t pos, size_t end) {
    while (pos < end) {
        const Decoded d = decode(text, pos);
        if (!is_space(d.cp)) break;
        pos += d.len;
    }
    return pos;
}

size_t skip_blanks(std::string_view text, size_t pos, size_t end) {
    while (pos < end && is_blank(text[pos])) ++pos;
    return pos;
}

// A run of spaces becomes one ASCII space. Runs at either end vanish, because the flag is set only
// once out holds text and is used only before the next non-space.
std::string collapse(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (size_t i = 0; i < text.size();) {
        const Decoded d = decode(text, i);
        if (is_space(d.cp)) {
            pending_blank = !out.empty();
        } else {
            if (pending_blank) out.push_back(' ');
            pending_blank = false;
            out.append(text.substr(i, d.len));
        }
        i += d.len;
    }
    return out;
}

// Returns a view into text. The back is trimmed one code point at a time through previous.
std::string_view trim(std::string_view text) {
    size_t begin = skip_spaces(text, 0, text.size());
    size_t end = text.size();
    while (end > begin) {
        const size_t prev = previous(text, end);
        if (!is_space(decode(text, prev).cp)) break;
        end = prev;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vf::story_chars
