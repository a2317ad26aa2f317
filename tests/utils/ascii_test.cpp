/*
 * Checks that lower, upper, trim and iequals act on ASCII bytes only and pass multi-byte UTF-8
 * through unchanged.
 */
#include "utils/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CaseRow {
    std::string text;
    std::string lower;
    std::string upper;
};

// Punctuation next to the letter ranges, such as @ [ ` {, must not change case.
TEST(Ascii, CaseChangesOnlyAsciiLetters) {
    const CaseRow rows[] = {
        {"", "", ""},
        {"Clip.PNG", "clip.png", "CLIP.PNG"},
        {"a1-Z_9@[`{", "a1-z_9@[`{", "A1-Z_9@[`{"},
        // Multi-byte UTF-8 (İ, ş, É) is left alone byte for byte.
        {"\xC4\xB0stanbul \xC5\x9F \xC3\x89t\xC3\xA9", "\xC4\xB0stanbul \xC5\x9F \xC3\x89t\xC3\xA9",
         "\xC4\xB0STANBUL \xC5\x9F \xC3\x89T\xC3\xA9"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(vf::ascii::lower(row.text), row.lower) << row.text;
        EXPECT_EQ(vf::ascii::upper(row.text), row.upper) << row.text;
    }
}

// Only the six ASCII blanks are stripped, and only from the ends, so an inner space in "a b"
// stays.
TEST(Ascii, TrimDropsAsciiBlanksAtBothEnds) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {" \t\n\r\f\v", ""},
        {"  42 ", "42"},
        {"\ta b\n", "a b"},
        // A no-break space is not an ASCII blank.
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
    };
    for (const auto& [text, trimmed] : rows) EXPECT_EQ(vf::ascii::trim(text), trimmed) << text;
}

TEST(Ascii, IequalsIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(vf::ascii::iequals("Updates.Example.COM", "updates.example.com"));
    EXPECT_TRUE(vf::ascii::iequals("", ""));
    EXPECT_FALSE(vf::ascii::iequals("abc", "abcd"));
    // '[' and '{' are 0x20 apart like a case pair, but they are not letters and must not match.
    EXPECT_FALSE(vf::ascii::iequals("a[", "A{"));
    EXPECT_FALSE(vf::ascii::iequals("\xC3\xA9", "\xC3\x89"));  // é and É differ
}

}  // namespace
