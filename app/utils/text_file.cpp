#include "utils/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/file_open.h"
#include "platform/system_encoding.h"
#include "platform/utf8_path.h"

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
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0) return true;
    return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

void append_utf8(std::string& out, UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<size_t>(n));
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
    if (end - begin > LONGEST_NUMBER_WORD) return false;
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
        if (end + 1 < text.size() && text[end] == U' ' &&
            is_word_char(static_cast<UChar32>(text[end + 1]))) {
            size_t second_end = word_run_end(text, end + 1);
            if (lookup_number(text, i, second_end, key, &replacement)) {
                out += *replacement;
                i = second_end;
                continue;
            }
        }
        if (lookup_number(text, i, end, key, &replacement)) {
            out += *replacement;
        } else {
            for (size_t k = i; k < end; ++k) append_utf8(out, static_cast<UChar32>(text[k]));
        }
        i = end;
    }
    return out;
}

std::u32string to_u32(const icu::UnicodeString& s) {
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (int32_t i = 0; i < s.length();) {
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
    if (U_FAILURE(status)) decomposed = mapped;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_getCombiningClass(c) == 0) out.append(c);
    }
    return out;
}

// ---- decoding of user text files ----

std::optional<std::string> decode_utf8_strict(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

std::optional<std::string> decode_utf16(std::string_view bytes) {
    bool big_endian = static_cast<uint8_t>(bytes[0]) == 0xFE;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        auto hi = static_cast<uint8_t>(bytes[2 * i + (big_endian ? 0 : 1)]);
        auto lo = static_cast<uint8_t>(bytes[2 * i + (big_endian ? 1 : 0)]);
        units[i] = static_cast<char16_t>((hi << 8) | lo);
    }
    std::string out;
    out.reserve(units.size());
    auto length = static_cast<int32_t>(units.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units.data(), i, length, c);
        if (U_IS_SURROGATE(c)) return std::nullopt;
        append_utf8(out, c);
    }
    return out;
}

// A single-byte code page as a table; -1 marks a byte the page leaves undefined.
using CodePage = std::array<int32_t, 256>;

bool is_windows_page(std::string_view name) {
    std::string lower;
    for (char c : name)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower.find("windows-125") != std::string::npos ||
           lower.find("cp125") != std::string::npos;
}

// Builds the table from ICU's converter. ICU maps the holes of the Windows pages to
// the C1 control of the same value instead of failing; no Windows page defines a C1
// control, so those mappings are treated as undefined.
std::optional<CodePage> load_code_page(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) return std::nullopt;
    if (ucnv_getMaxCharSize(converter) != 1) {
        ucnv_close(converter);
        return std::nullopt;
    }
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    bool windows = is_windows_page(name);
    CodePage page{};
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        UChar units[4];
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, units, 4, &byte, 1, &status);
        page[b] = -1;
        if (U_FAILURE(status) || n < 1 || n > 2) continue;
        UChar32 c;
        int32_t i = 0;
        U16_NEXT(units, i, n, c);
        if (i != n || U_IS_SURROGATE(c)) continue;
        if (windows && b >= 0x80 && b <= 0x9F && c >= 0x80 && c <= 0x9F) continue;
        page[b] = c;
    }
    ucnv_close(converter);
    return page;
}

const CodePage* known_page(std::string_view name) {
    static const std::optional<CodePage> cp1250 = load_code_page("windows-1250");
    static const std::optional<CodePage> cp1252 = load_code_page("windows-1252");
    static const std::optional<CodePage> cp1254 = load_code_page("windows-1254");
    static const std::optional<CodePage> iso2 = load_code_page("ISO-8859-2");
    static const std::optional<CodePage> iso9 = load_code_page("ISO-8859-9");
    const std::optional<CodePage>* page = name == "windows-1250"   ? &cp1250
                                          : name == "windows-1252" ? &cp1252
                                          : name == "windows-1254" ? &cp1254
                                          : name == "ISO-8859-2"   ? &iso2
                                                                   : &iso9;
    return page->has_value() ? &**page : nullptr;
}

std::optional<std::string> decode_with(const CodePage& page, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        int32_t c = page[static_cast<uint8_t>(byte)];
        if (c < 0) return std::nullopt;
        append_utf8(out, c);
    }
    return out;
}

// The locale's own encoding only counts when it is one of the legacy code pages a
// story could plausibly have been saved in.
std::optional<CodePage> preferred_legacy_page() {
    const std::string codeset = platform::system_encoding();
    std::string lower;
    for (char c : codeset)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower.find("125") == std::string::npos && lower.find("iso") == std::string::npos) {
        return std::nullopt;
    }
    return load_code_page(codeset.c_str());
}

std::optional<std::string> decode_legacy(std::string_view bytes) {
    static constexpr std::array<uint8_t, 10> CENTRAL_EUROPEAN = {0xA3, 0xA5, 0xA6, 0xAC, 0xAF,
                                                                 0xB3, 0xB6, 0xB9, 0xBC, 0xBF};
    static constexpr std::array<uint8_t, 6> TURKISH = {0xD0, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE};
    std::array<size_t, 256> histogram{};
    for (char byte : bytes) ++histogram[static_cast<uint8_t>(byte)];
    size_t central = 0;
    size_t turkish = 0;
    for (uint8_t b : CENTRAL_EUROPEAN) central += histogram[b];
    for (uint8_t b : TURKISH) turkish += histogram[b];

    std::vector<std::string_view> order;
    if (central > turkish) {
        order = {"windows-1250", "ISO-8859-2", "windows-1254", "windows-1252"};
    } else if (turkish > central) {
        order = {"windows-1254", "ISO-8859-9", "windows-1250", "windows-1252"};
    } else {
        if (auto page = preferred_legacy_page()) {
            if (auto text = decode_with(*page, bytes)) return text;
        }
        order = {"windows-1250", "windows-1254", "windows-1252"};
    }
    for (std::string_view name : order) {
        const CodePage* page = known_page(name);
        if (page == nullptr) continue;
        if (auto text = decode_with(*page, bytes)) return text;
    }
    return std::nullopt;
}

std::string decode_utf8_lenient(std::string_view bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

std::optional<std::string> read_all(const std::string& path, int& error) {
    errno = 0;
    std::FILE* f = platform::open_file(platform::utf8_path(path), "rb");
    if (f == nullptr) {
        error = errno;
        return std::nullopt;
    }
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.append(buf, n);
        if (n < sizeof buf) break;
    }
    const bool failed = std::ferror(f) != 0;
    error = errno;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace

std::string decode_text_bytes(std::string_view bytes) {
    if (auto text = decode_utf8_strict(bytes)) return *text;
    if (bytes.size() >= 2) {
        auto b0 = static_cast<uint8_t>(bytes[0]);
        auto b1 = static_cast<uint8_t>(bytes[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
            if (auto text = decode_utf16(bytes)) return *text;
        }
    }
    if (auto text = decode_legacy(bytes)) return *text;
    return decode_utf8_lenient(bytes);
}

std::string read_text_file(const std::string& path) {
    int error = 0;
    if (auto bytes = read_all(path, error)) return decode_text_bytes(*bytes);
    // A second attempt rides out a transient failure (a file still being written by a
    // sync client); a lasting one is the caller's to report.
    if (auto bytes = read_all(path, error)) return decode_utf8_lenient(*bytes);
    throw std::system_error(error, std::generic_category(), "Cannot read " + path);
}

std::string remove_diacritics(std::string_view text) {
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
            folded[i] = (c == '\r' || c == '\n') ? U' ' : static_cast<char32_t>(c);
        }
        return finish_normalization(folded);
    }
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString composed = nfkc().normalize(source, status);
    if (U_FAILURE(status)) composed = source;
    composed.findAndReplace(u"\r", u" ");
    composed.findAndReplace(u"\n", u" ");
    composed.foldCase(U_FOLD_CASE_DEFAULT);
    return finish_normalization(to_u32(strip_diacritics(composed)));
}

}  // namespace vf
