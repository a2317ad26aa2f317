#include "utils/text_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <string>
#include <system_error>

#include "support/test_support.h"

namespace {

std::string utf16_bytes(const std::u16string& text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char hi = static_cast<char>(u >> 8);
        char lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(ReadTextFile, SameTextWhateverTheEncoding) {
    const std::string expected = "1. Dağ başı\nŞimdi İĞNE";
    // The same sentence in windows-1254: ğ=F0 ş=FE ı=FD Ş=DE İ=DD Ğ=D0.
    const std::string turkish = std::string("1. Da\xF0 ba\xFE\xFD\n\xDE") + "imdi \xDD\xD0NE";
    const std::u16string utf16 = u"1. Dağ başı\nŞimdi İĞNE";
    const std::pair<const char*, std::string> files[] = {
        {"utf8.txt", expected},
        {"utf8_bom.txt", "\xEF\xBB\xBF" + expected},
        {"utf16le.txt", utf16_bytes(utf16, false)},
        {"utf16be.txt", utf16_bytes(utf16, true)},
        {"cp1254.txt", turkish},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [name, bytes] : files) {
        auto path = vf::test::fs::path(dir.path().toStdString()) / name;
        vf::test::write_file(path, bytes);
        EXPECT_EQ(vf::read_text_file(path.string()), expected) << name;
    }
}

TEST(DecodeTextBytes, CodePageOrderAndUndefinedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        // Central European bytes win: windows-1250 (š=9A, ł=B3, ą=B9).
        {"\xB3\xB9\x9A", "łąš"},
        // windows-1250 has no 0x81, ISO-8859-2 defines every byte (B9 is š there).
        {"\xB9\x81", "š\u0081"},
        // Turkish bytes win: windows-1254 lacks 0x8D, ISO-8859-9 takes it.
        {"\xFE\x8D", "ş\u008D"},
        // Equal counts: windows-1250 first (8D is Ť there).
        {"\x8D", "Ť"},
        // 0x83 is undefined in windows-1250 only, 0x8E in windows-1254 only.
        {"\x83", "ƒ"},
        {"\x83\x8E", "ƒŽ"},
        // Undefined in every candidate page: replaced as broken UTF-8.
        {"a\x81\x90", "a\uFFFD\uFFFD"},
        // A byte-order mark with an odd byte count is not UTF-16 (FE counts as Turkish).
        {"\xFF\xFE\x41", "ÿşA"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(vf::decode_text_bytes(bytes), expected) << expected;
    }
}

TEST(ReadTextFile, MissingFileReportsTheSystemError) {
    try {
        vf::read_text_file("/nonexistent/dir/story.txt");
        FAIL() << "expected an exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    QTemporaryDir dir;
    EXPECT_THROW(vf::read_text_file(dir.path().toStdString()), std::system_error);
}

}  // namespace
