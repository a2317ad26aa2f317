#include "story/story_grammar.h"

#include <array>
#include <climits>

#include "story/story_chars.h"

namespace vf::story_grammar {

namespace sc = story_chars;

namespace {

constexpr size_t NPOS = std::string_view::npos;

constexpr std::array<std::u32string_view, 3> TEXT_WORDS = {U"text", U"metin", U"metni"};
constexpr std::array<std::u32string_view, 2> NARRATION_WORDS = {U"seslendirme", U"narration"};
constexpr std::array<std::u32string_view, 6> IMAGE_WORDS = {U"image", U"görsel", U"gorsel",
                                                            U"resim", U"video",  U"medya"};
constexpr std::array<std::u32string_view, 2> HEADER_WORDS = {U"scene", U"sahne"};

template <size_t N>
size_t match_any(std::string_view s, size_t pos, const std::array<std::u32string_view, N>& words) {
    for (std::u32string_view word : words) {
        const size_t end = sc::match_ci(s, pos, word);
        if (end != NPOS) return end;
    }
    return NPOS;
}

// Keyword followed by optional blanks and a colon.
template <size_t N>
size_t match_label(std::string_view s, size_t pos,
                   const std::array<std::u32string_view, N>& words) {
    const size_t end = match_any(s, pos, words);
    if (end == NPOS) return NPOS;
    const size_t colon = sc::skip_blanks(s, end, s.size());
    return colon < s.size() && s[colon] == ':' ? colon + 1 : NPOS;
}

bool is_quote(char32_t c) {
    return c == U'\'' || c == U'"';
}

bool is_header_rest_char(char32_t c) {
    return sc::is_space(c) || c == U'#' || c == U'.' || c == U':' || c == U'-' || c == U'—' ||
           c == U'–';
}

size_t line_end(std::string_view s, size_t pos) {
    const size_t end = s.find('\n', pos);
    return end == NPOS ? s.size() : end;
}

bool preceded_by_space(std::string_view s, size_t pos) {
    return pos > 0 && sc::is_space(sc::decode(s, sc::previous(s, pos)).cp);
}

// Digits to a scene number; a number too large for one is no scene number at all.
std::optional<int> to_number(std::string_view digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(value);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

size_t match_text_label(std::string_view s, size_t pos) {
    return match_label(s, pos, TEXT_WORDS);
}

size_t match_image_label(std::string_view s, size_t pos) {
    return match_label(s, pos, IMAGE_WORDS);
}

size_t match_full_text_label(std::string_view s, size_t pos) {
    const size_t narration = match_any(s, pos, NARRATION_WORDS);
    if (narration != NPOS) {
        const size_t after = sc::skip_spaces(s, narration, s.size());
        if (after > narration) {
            const size_t end = match_text_label(s, after);
            if (end != NPOS) return end;
        }
    }
    const size_t voice = sc::match_ci(s, pos, U"voice");
    if (voice != NPOS) {
        const size_t gap = sc::skip_spaces(s, voice, s.size());
        const size_t over = sc::match_ci(s, gap, U"over");
        if (over != NPOS) {
            const size_t after = sc::skip_spaces(s, over, s.size());
            const size_t end = after > over ? match_text_label(s, after) : NPOS;
            if (end != NPOS) return end;
        }
        if (gap > voice) {
            const size_t end = match_text_label(s, gap);
            if (end != NPOS) return end;
        }
    }
    return match_text_label(s, pos);
}

std::optional<Span> find_text_label(std::string_view s, size_t from) {
    for (size_t pos = from; pos < s.size();) {
        const sc::Decoded d = sc::decode(s, pos);
        const char32_t c = sc::fold(d.cp);
        if (c == U't' || c == U'm' || c == U's' || c == U'n' || c == U'v') {
            const size_t end = match_full_text_label(s, pos);
            if (end != NPOS) return Span{pos, end};
        }
        pos += d.len;
    }
    return std::nullopt;
}

bool is_file_name_tail(std::string_view s, size_t pos) {
    size_t p = sc::skip_blanks(s, pos, s.size());
    if (p < s.size() && is_quote(static_cast<unsigned char>(s[p]))) ++p;
    size_t q = p;
    while (q < s.size()) {
        const sc::Decoded d = sc::decode(s, q);
        if (sc::is_space(d.cp) || is_quote(d.cp)) break;
        q += d.len;
    }
    const std::string_view run = s.substr(p, q - p);
    const size_t dot = run.rfind('.');
    if (dot == NPOS || dot == 0) return false;
    const std::string_view extension = run.substr(dot + 1);
    if (extension.size() < 2 || extension.size() > 5) return false;
    for (char c : extension) {
        const bool alnum = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    if (q < s.size() && is_quote(static_cast<unsigned char>(s[q]))) ++q;
    q = sc::skip_blanks(s, q, s.size());
    return q == s.size() || s[q] == '\n';
}

bool begins_line(std::string_view s, size_t pos) {
    while (pos > 0 && sc::is_blank(s[pos - 1])) --pos;
    return pos == 0 || s[pos - 1] == '\n';
}

std::optional<Span> find_image_label(std::string_view s, size_t from, bool at_line_start) {
    for (size_t pos = from; pos < s.size();) {
        const sc::Decoded d = sc::decode(s, pos);
        const char32_t c = sc::fold(d.cp);
        if (c == U'i' || c == U'g' || c == U'r' || c == U'v' || c == U'm') {
            const size_t end = match_image_label(s, pos);
            if (end != NPOS) {
                if (at_line_start && begins_line(s, pos)) return Span{pos, end};
                if (preceded_by_space(s, pos) && is_file_name_tail(s, end)) return Span{pos, end};
            }
        }
        pos += d.len;
    }
    return std::nullopt;
}

std::optional<HeaderCandidate> match_header(std::string_view s, size_t line_begin) {
    size_t p = sc::skip_blanks(s, line_begin, s.size());
    if (p < s.size() && s[p] == '#') {
        while (p < s.size() && s[p] == '#') ++p;
        p = sc::skip_blanks(s, p, s.size());
    }
    const size_t word_end = match_any(s, p, HEADER_WORDS);
    if (word_end == NPOS) return std::nullopt;
    p = sc::skip_blanks(s, word_end, s.size());
    if (p < s.size() && (s[p] == '#' || s[p] == '.' || s[p] == ':')) ++p;
    p = sc::skip_blanks(s, p, s.size());
    const size_t digits_begin = p;
    while (p < s.size() && is_digit(s[p])) ++p;
    if (p == digits_begin) return std::nullopt;
    if (p < s.size() && sc::is_word(sc::decode(s, p).cp)) return std::nullopt;
    const std::optional<int> number = to_number(s.substr(digits_begin, p - digits_begin));
    if (!number) return std::nullopt;
    if (p < s.size() && (s[p] == '.' || s[p] == ':')) ++p;
    return HeaderCandidate{line_begin, p, *number};
}

bool confirms_header(std::string_view s, const HeaderCandidate& candidate) {
    const size_t eol = line_end(s, candidate.end);
    const std::string_view line = s.substr(0, eol);
    bool only_marks = true;
    for (size_t pos = candidate.end; pos < eol && only_marks;) {
        const sc::Decoded d = sc::decode(s, pos);
        only_marks = is_header_rest_char(d.cp);
        pos += d.len;
    }
    if (only_marks) return true;
    if (find_text_label(line, candidate.end)) return true;
    if (find_image_label(line, candidate.end, false)) return true;
    // A titled header ("Scene 1 — Intro") is confirmed by a text line right below it.
    for (size_t pos = eol + 1; pos < s.size();) {
        const size_t end = line_end(s, pos);
        const size_t first = sc::skip_spaces(s, pos, end);
        if (first < end) {
            return match_full_text_label(s, sc::skip_blanks(s, pos, end)) != NPOS;
        }
        pos = end + 1;
    }
    return false;
}

}  // namespace vf::story_grammar
