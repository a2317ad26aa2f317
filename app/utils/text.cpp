/*
 * Normalises text for matching in two stages: the first brings any input to case-folded,
 * accent-free code points (a byte loop for plain ASCII; otherwise ICU NFKC, case folding and
 * removal of NFKD marks), and finish_normalization cuts the result into word runs, turns number
 * words from a fixed table into digits and joins the runs with single blanks. remove_diacritics
 * reuses the accent step on its own, and trim_text leaves trimming to Qt.
 */
#include "utils/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <QString>
#include <string>
#include <unordered_map>

namespace vf {
namespace {

const icu::Normalizer2& nfkc() {
    // ICU hands out process-wide immutable instances; looking them up once keeps the
    // per-call cost of normalization down to the normalization itself.
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFKCInstance(status);
    }();
    return *instance;
}

const icu::Normalizer2& nfkd() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFKDInstance(status);
    }();
    return *instance;
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Letters, numeric characters and the underscore; everything else separates words.
bool is_word_char(UChar32 c) {
    // Beyond ASCII, any letter category counts, and so does any code point with a numeric type,
    // such as the digits of other scripts; marks and symbols separate words.
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0) return true;
    return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

const std::unordered_map<std::string, std::string>& number_words() {
    static const std::unordered_map<std::string, std::string> table = {
        // Polish
        {"siedemnastej", "17"},
        {"siedemnasta", "17"},
        {"siedemnascia", "17"},
        {"siedemnastoletnia", "17 letnia"},
        {"piecdziesiat", "50"},
        {"piecdziesieciu", "50"},
        {"piecdziesiecioma", "50"},
        {"szescdziesiat", "60"},
        {"szescdziesieciu", "60"},
        {"szescdziesiat trzy", "63"},
        {"szescdziesiat dwoch", "62"},
        {"szescdziesiat dwa", "62"},
        {"szescdziesiat dwojga", "62"},
        {"szescdziesiat jeden", "61"},
        {"szescdziesiat jednego", "61"},
        {"szescdziesiat trzech", "63"},
        {"szescdziesieciu trzech", "63"},
        {"szescdziesieciu dwoch", "62"},
        {"szescdziesieciu jednego", "61"},
        {"cztery", "4"},
        {"czterech", "4"},
        {"dwie", "2"},
        {"dwa", "2"},
        {"dwoch", "2"},
        {"dwaj", "2"},
        {"trzy", "3"},
        {"trzech", "3"},
        {"dziesiec", "10"},
        {"dziesieciu", "10"},
        {"osiemdziesiat piec", "85"},
        {"dwiescie", "200"},
        {"trzysta", "300"},
        {"czterysta", "400"},
        {"piecset", "500"},
        {"szescset", "600"},
        {"siedemset", "700"},
        {"osiemset", "800"},
        {"dziewiecset", "900"},
        {"tysiac", "1000"},
        {"tysiecy", "1000"},
        // Turkish
        {"bir", "1"},
        {"iki", "2"},
        {"uc", "3"},
        {"dort", "4"},
        {"bes", "5"},
        {"alti", "6"},
        {"yedi", "7"},
        {"sekiz", "8"},
        {"dokuz", "9"},
        {"on", "10"},
        {"yirmi", "20"},
        {"otuz", "30"},
        {"kirk", "40"},
        {"elli", "50"},
        {"altmis", "60"},
        {"yetmis", "70"},
        {"seksen", "80"},
        {"doksan", "90"},
        {"yuz", "100"},
        {"bin", "1000"},
        // English
        {"one", "1"},
        {"two", "2"},
        {"three", "3"},
        {"four", "4"},
        {"five", "5"},
        {"six", "6"},
        {"seven", "7"},
        {"eight", "8"},
        {"nine", "9"},
        {"ten", "10"},
        {"eleven", "11"},
        {"twelve", "12"},
        {"thirteen", "13"},
        {"fourteen", "14"},
        {"fifteen", "15"},
        {"sixteen", "16"},
        {"seventeen", "17"},
        {"eighteen", "18"},
        {"nineteen", "19"},
        {"twenty", "20"},
        {"thirty", "30"},
        {"forty", "40"},
        {"fifty", "50"},
        {"sixty", "60"},
        {"seventy", "70"},
        {"eighty", "80"},
        {"ninety", "90"},
        {"hundred", "100"},
        {"thousand", "1000"},
    };
    return table;
}

constexpr size_t LONGEST_NUMBER_WORD = 24;

// Every key is plain lower-case ASCII, so a word run with anything else cannot match.
bool lookup_number(const std::u32string& text, size_t begin, size_t end, std::string& key,
                   const std::string** replacement) {
    // No key is longer than 24 characters, so a longer run is rejected before a key string is
    // built.
    if (end - begin > LONGEST_NUMBER_WORD) return false;
    // key is the caller's buffer, reused across lookups; the replacement points into the static
    // table and stays valid for the program's life.
    key.clear();
    for (size_t i = begin; i < end; ++i) {
        char32_t c = text[i];
        if (c >= 0x80) return false;
        key.push_back(static_cast<char>(c));
    }
    const auto& table = number_words();
    auto it = table.find(key);
    if (it == table.end()) return false;
    *replacement = &it->second;
    return true;
}

size_t word_run_end(const std::u32string& text, size_t i) {
    while (i < text.size() && is_word_char(static_cast<UChar32>(text[i]))) ++i;
    return i;
}

// Number words become digits, separators become single blanks. Two-word keys are
// tried before their first word alone, which is what applying the keys longest
// first gives: no two-word key overlaps another, and digits never form a key.
std::string finish_normalization(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    std::string key;
    // A separator only sets this flag; the blank is written before the next word and only once
    // output exists, so leading, trailing and repeated separators leave no extra blank.
    bool pending_blank = false;
    size_t i = 0;
    while (i < text.size()) {
        if (!is_word_char(static_cast<UChar32>(text[i]))) {
            pending_blank = true;
            ++i;
            continue;
        }
        if (pending_blank && !out.empty()) out.push_back(' ');
        pending_blank = false;
        size_t end = word_run_end(text, i);
        const std::string* replacement = nullptr;
        // A two-word key is tried only when exactly one U+0020 blank joins two word runs:
        // "szescdziesiat trzy" gives "63", while "sixty-three" has no blank there and becomes "60
        // 3" word by word.
        if (end + 1 < text.size() && text[end] == U' ' &&
            is_word_char(static_cast<UChar32>(text[end + 1]))) {
            size_t second_end = word_run_end(text, end + 1);
            // When the pair is not a key, the first word is looked up alone below and the second
            // word is handled on the next pass.
            if (lookup_number(text, i, second_end, key, &replacement)) {
                out += *replacement;
                i = second_end;
                continue;
            }
        }
        if (lookup_number(text, i, end, key, &replacement)) {
            out += *replacement;
        } else {
            // A run that is not a key is copied back into UTF-8 one code point at a time.
            for (size_t k = i; k < end; ++k) append_utf8(out, text[k]);
        }
        i = end;
    }
    return out;
}

std::u32string to_u32(const icu::UnicodeString& s) {
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (int32_t i = 0; i < s.length();) {
        // char32At returns an unpaired surrogate as itself, and U16_LENGTH of it is 1, so such
        // units pass through one at a time.
        UChar32 c = s.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString strip_diacritics(const icu::UnicodeString& text) {
    icu::UnicodeString mapped;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        switch (c) {
            // These letters have no decomposition, so NFKD would leave them whole and the
            // combining-mark filter could not reduce them; they are mapped to plain letters first.
            case 0x0142:
                mapped.append(u'l');
                break;  // ł
            case 0x0131:
                mapped.append(u'i');
                break;  // ı
            case 0x0111:
                mapped.append(u'd');
                break;  // đ
            case 0x00F8:
                mapped.append(u'o');
                break;  // ø
            case 0x00E6:
                mapped.append(u"ae");
                break;  // æ
            case 0x00DF:
                mapped.append(u"ss");
                break;  // ß
            default:
                mapped.append(c);
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decomposed = nfkd().normalize(mapped, status);
    // If NFKD fails, the mapped text is used as is and keeps its marks.
    if (U_FAILURE(status)) decomposed = mapped;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Only code points of combining class zero are kept, so "ą", decomposed to "a" plus its
        // ogonek, comes out as "a".
        if (u_getCombiningClass(c) == 0) out.append(c);
    }
    return out;
}
}  // namespace

void append_utf8(std::string& out, char32_t code_point) {
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(code_point));
    out.append(buf, static_cast<size_t>(n));
}

std::string trim_text(std::string_view text) {
    // The round trip through QString decodes the UTF-8, trims by QChar white space and encodes the
    // result again.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .trimmed()
        .toStdString();
}

std::string remove_diacritics(std::string_view text) {
    // Plain ASCII has no marks to drop, so it is copied without going through ICU.
    if (is_ascii(text)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    strip_diacritics(source).toUTF8String(out);
    return out;
}

std::string normalize_text(std::string_view text) {
    if (text.empty()) return {};
    if (is_ascii(text)) {
        // Plain ASCII is already NFKC and free of accents, and its case folding is
        // plain lower-casing; most scripts and subtitles in English take this path.
        std::u32string folded(text.size(), U' ');
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            // Line breaks become blanks so that a two-word key split across lines, such as
            // "szescdziesiat" then "trzy" on the next line, still passes the single-blank test;
            // other control characters simply act as separators.
            folded[i] = (c == '\r' || c == '\n') ? U' ' : static_cast<char32_t>(c);
        }
        return finish_normalization(folded);
    }
    // fromUTF8 replaces ill-formed bytes with U+FFFD, which is no word character and so ends up as
    // a separator.
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // NFKC first turns compatibility forms such as full-width letters or ligatures into plain
    // ones; on failure the unnormalised source goes on.
    icu::UnicodeString composed = nfkc().normalize(source, status);
    if (U_FAILURE(status)) composed = source;
    composed.findAndReplace(u"\r", u" ");
    composed.findAndReplace(u"\n", u" ");
    // Full case folding runs before diacritic removal so that capitals such as "Ł" become "ł",
    // which strip_diacritics maps; it also turns "ß" into "ss".
    composed.foldCase(U_FOLD_CASE_DEFAULT);
    return finish_normalization(to_u32(strip_diacritics(composed)));
}

}  // namespace vf
