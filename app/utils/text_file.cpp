/*
 * Turns a file's bytes into UTF-8 text by trying decodings from strict to loose: valid UTF-8
 * without its byte-order mark, UTF-16 when a byte-order mark announces it, single-byte legacy code
 * pages ordered by counts of certain high bytes, and finally UTF-8 with bad sequences replaced.
 * Code-page tables are built from ICU converters one byte at a time, and read_text_file wraps the
 * whole chain with one retry of the read.
 */
#include "utils/text_file.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_open.h"
#include "platform/system_encoding.h"
#include "platform/utf8_path.h"
#include "utils/ascii.h"
#include "utils/text.h"

namespace vf {
namespace {

std::optional<std::string> decode_utf8_strict(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // The whole buffer must decode before anything is returned; plain ASCII and empty input
        // pass.
        if (c < 0) return std::nullopt;
    }
    // The byte-order mark is dropped only after validation, since it is itself valid UTF-8.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

std::optional<std::string> decode_utf16(std::string_view bytes) {
    // The caller guarantees at least two bytes starting with FE FF or FF FE; FE first means
    // big-endian.
    bool big_endian = static_cast<uint8_t>(bytes[0]) == 0xFE;
    bytes.remove_prefix(2);
    // An odd byte count cannot be whole UTF-16 units, so the next decoding is tried instead.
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
        // U16_NEXT returns an unpaired surrogate as is; one such unit fails the whole decode
        // rather than writing an invalid code point.
        if (U_IS_SURROGATE(c)) return std::nullopt;
        append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

// A single-byte code page as a table; -1 marks a byte the page leaves undefined.
using CodePage = std::array<int32_t, 256>;

bool is_windows_page(std::string_view name) {
    const std::string lower = ascii::lower(name);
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
    // Only single-byte converters fit a 256-entry table.
    if (ucnv_getMaxCharSize(converter) != 1) {
        ucnv_close(converter);
        return std::nullopt;
    }
    // With the stop callback, an unmapped byte makes ucnv_toUChars fail instead of yielding a
    // substitute, so its entry stays -1.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    bool windows = is_windows_page(name);
    CodePage page{};
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        UChar units[4];
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, units, 4, &byte, 1, &status);
        page[b] = -1;
        // Each byte is converted alone and must give exactly one code point, in one unit or as a
        // surrogate pair.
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
    // All five tables are built once, on the first call; a page ICU cannot open stays empty and
    // yields nullptr.
    static const std::optional<CodePage> cp1250 = load_code_page("windows-1250");
    static const std::optional<CodePage> cp1252 = load_code_page("windows-1252");
    static const std::optional<CodePage> cp1254 = load_code_page("windows-1254");
    static const std::optional<CodePage> iso2 = load_code_page("ISO-8859-2");
    static const std::optional<CodePage> iso9 = load_code_page("ISO-8859-9");
    // Any name other than the first four selects ISO-8859-9.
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
        // A single byte the page leaves undefined rejects the page for the whole text.
        if (c < 0) return std::nullopt;
        append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

// The locale's own encoding only counts when it is one of the legacy code pages a
// story could plausibly have been saved in.
std::optional<CodePage> preferred_legacy_page() {
    const std::string codeset = platform::system_encoding();
    const std::string lower = ascii::lower(codeset);
    // "UTF-8", for one, has neither part and is skipped; the match is loose, and load_code_page
    // still refuses a multi-byte converter. The page is loaded anew on every call.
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
    // Example: five bytes from the first set and two from the second try windows-1250 first; a
    // tie, including none of either, tries the locale's own page before the fixed list.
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

// ICU replaces ill-formed sequences with U+FFFD, so this always yields text.
std::string decode_utf8_lenient(std::string_view bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

std::optional<std::string> read_all(const std::string& path, int& error) {
    // errno is cleared so that a failure which sets none is not reported with a stale value.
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
        // A short read means end of file or an error; ferror below tells the two apart.
        if (n < sizeof buf) break;
    }
    const bool failed = std::ferror(f) != 0;
    // error takes errno even on success; read_text_file only uses it after a failed read.
    error = errno;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace

std::string decode_text_bytes(std::string_view bytes) {
    // Strict UTF-8 comes first because any valid UTF-8, ASCII included, would also decode under
    // single-byte pages and come out wrong. A UTF-16 mark starts with FE or FF, which never occur
    // in valid UTF-8, so such files always reach the UTF-16 test.
    if (auto text = decode_utf8_strict(bytes)) return *text;
    if (bytes.size() >= 2) {
        auto b0 = static_cast<uint8_t>(bytes[0]);
        auto b1 = static_cast<uint8_t>(bytes[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
            if (auto text = decode_utf16(bytes)) return *text;
        }
    }
    // Lenient UTF-8 runs only when no candidate page defines every byte.
    if (auto text = decode_legacy(bytes)) return *text;
    return decode_utf8_lenient(bytes);
}

std::string read_text_file(const std::string& path) {
    int error = 0;
    if (auto bytes = read_all(path, error)) return decode_text_bytes(*bytes);
    // A second attempt rides out a transient failure (a file still being written by a
    // sync client); a lasting one is the caller's to report.
    if (auto bytes = read_all(path, error)) return decode_utf8_lenient(*bytes);
    // error holds errno from the second failed read, reported under the generic category.
    throw std::system_error(error, std::generic_category(), "Cannot read " + path);
}

}  // namespace vf
