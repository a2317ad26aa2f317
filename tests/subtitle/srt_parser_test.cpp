/*
 * Tests the SRT reader: parse_srt_timing on single timing lines, and SrtParser on whole texts and
 * files. parse returns blocks sorted by start and renumbered from 0, with tags stripped, lines
 * joined by spaces and a normalized form. It records unreadable timing lines in skipped_blocks and
 * reversed spans in swapped_blocks, both reset on each parse. It throws SrtParseError when no
 * block is found. parse_file reads from disk and reports a missing file as std::system_error.
 */
#include "subtitle/srt_parser.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>
#include <system_error>

#include "support/test_support.h"

namespace {

// One timing line, whether it should be read, and the start and end seconds expected if it is.
struct TimingCase {
    const char* line;
    bool readable;
    double start;
    double end;
};

TEST(SrtTiming, ReadsTolerantTimingLines) {
    // Worked: "," or "." may start a fraction of one to three digits, read as a decimal ("01,05"
    // is 1.05 s). One-digit hours and text around the timing are allowed. Fields above 59 add as
    // they stand, so 99:99:99,999 is 362439.999 s. A missing fraction, one-digit minutes or bare
    // numbers are refused.
    const TimingCase cases[] = {
        {"00:00:01.5 --> 00:00:02,75", true, 1.5, 2.75},
        {"00:00:01,005-->00:00:01,05", true, 1.005, 1.05},
        {"0:01:02,003-->0:01:03,4 X1:10", true, 62.003, 63.4},
        {"pos 10:20 1:00:00,000 -->\t 01:00:01,000 align", true, 3600, 3601},
        {"99:99:99,999 --> 99:59:59,999", true, 99 * 3600 + 99 * 60 + 99.999,
         99 * 3600 + 59 * 60 + 59.999},
        // Three-digit hours: a start is found one digit further on, but no end can follow.
        {"100:00:01,000 --> 00:00:02,000", true, 1, 2},
        {"100:00:01,000 --> 100:00:02,000", false, 0, 0},
        // The end time reads its first three fraction digits; the start time cannot.
        {"00:00:01,000 --> 00:00:02,0004", true, 1, 2},
        {"00:00:01,0004 --> 00:00:02,000", false, 0, 0},
        {"00:00:01 --> 00:00:02", false, 0, 0},
        {"00:0:01,000 --> 00:00:02,000", false, 0, 0},
        {"1 --> 2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 catches a reader that reports success without writing its outputs.
        double start = -1;
        double end = -1;
        ASSERT_EQ(vf::parse_srt_timing(c.line, start, end), c.readable) << c.line;
        if (!c.readable) continue;
        EXPECT_NEAR(start, c.start, 1e-9) << c.line;
        EXPECT_NEAR(end, c.end, 1e-9) << c.line;
    }
}

const char* const PLAIN =
    "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\nworld\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nŞemsiye, ÜÇ elma!\n";

TEST(SrtParser, ReadsBlocksWithTextAndNormalizedText) {
    vf::SrtParser parser;
    auto blocks = parser.parse(PLAIN);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].index, 0);
    EXPECT_DOUBLE_EQ(blocks[0].start, 1.0);
    EXPECT_DOUBLE_EQ(blocks[0].end, 2.5);
    EXPECT_EQ(blocks[0].text, "Hello world");
    EXPECT_EQ(blocks[1].index, 1);
    EXPECT_EQ(blocks[1].text, "Şemsiye, ÜÇ elma!");
    // Normalization lower-cases, folds letters to ASCII, drops punctuation and writes the number
    // word as a digit.
    EXPECT_EQ(blocks[1].normalized, "semsiye 3 elma");
    EXPECT_TRUE(parser.skipped_blocks.empty());
}

// Moving past the inserted text keeps a replacement that contains the search text, such as "\n" to
// "\r\n", from looping.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

TEST(SrtParser, LineEndingsAndByteOrderMarkDoNotMatter) {
    vf::SrtParser parser;
    const auto plain = parser.parse(PLAIN);
    // A byte order mark with CRLF endings, bare CR endings, and blank lines holding spaces and
    // tabs must all give the same blocks as PLAIN.
    const std::string variants[] = {
        "\xEF\xBB\xBF" + replace_all(PLAIN, "\n", "\r\n"),
        replace_all(PLAIN, "\n", "\r"),
        replace_all(PLAIN, "\n\n", "\n  \t\n\n"),
    };
    for (const auto& text : variants) EXPECT_EQ(parser.parse(text), plain);

    QTemporaryDir dir;
    const auto path = vf::test::fs::path(dir.path().toStdString()) / "subtitle.srt";
    vf::test::write_file(path, variants[0]);
    EXPECT_EQ(parser.parse_file(path.string()), plain);
}

TEST(SrtParser, BlocksRunTogetherAndIndexNumbers) {
    vf::SrtParser parser;
    // No blank line between blocks: the second index must not join the first text.
    auto blocks = parser.parse(
        "1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:02,000 --> 00:00:03,000\nsecond\n");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text, "first");
    EXPECT_EQ(blocks[1].text, "second");

    // A bare number closing the last block of a chunk is text; missing indexes are fine.
    blocks = parser.parse(
        "00:00:01,000 --> 00:00:02,000\nroom\n101\n\n00:00:05,000 --> "
        "00:00:03,000\n\n00:00:06,000 --> 00:00:07,000\nlast\n\nstray tail");
    // Worked: "101" after "room" ends the chunk and joins the text. The 5-to-3 block is swapped to
    // 3–5 and keeps empty text. "stray tail" has no timing line and is dropped.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].text, "room 101");
    EXPECT_DOUBLE_EQ(blocks[1].start, 3.0);  // reversed span swapped
    EXPECT_DOUBLE_EQ(blocks[1].end, 5.0);
    EXPECT_EQ(blocks[1].text, "");
    EXPECT_EQ(blocks[2].text, "last");
    EXPECT_EQ(parser.swapped_blocks, 1);

    // Text after a blank line inside a block, without a timing line, is dropped.
    blocks = parser.parse("1\n00:00:01,000 --> 00:00:02,000\nkept\n\nlost\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "kept");
    EXPECT_EQ(parser.swapped_blocks, 0);  // counted per parse
}

TEST(SrtParser, TagsAreRemoved) {
    // Tags like <font ...> and </b> are removed, while "<>", an unclosed "<<" and the brace code
    // "{\an8}" stay as text.
    const std::pair<const char*, const char*> cases[] = {
        {"<font color=\"#fff\">red</font> <b>bold</b>", "red bold"},
        {"a <> b", "a <> b"},
        {"x << y", "x << y"},
        {"{\\an8}<i>top</i>", "{\\an8}top"},
    };
    vf::SrtParser parser;
    for (const auto& [text, expected] : cases) {
        // There is no index line here, so a timing line alone opens a block.
        auto blocks = parser.parse(std::string("00:00:01,000 --> 00:00:02,000\n") + text);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].text, expected) << text;
    }
}

TEST(SrtParser, SkipsUnreadableTimingAndSortsByStart) {
    vf::SrtParser parser;
    auto blocks = parser.parse(
        "1\n00:00:05,000 --> 00:00:06,000\nthird\n\n"
        "2\n  1 --> 2  \nbroken\n\n"
        "3\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
        "4\n00:00:01,000 --> 00:00:01,500\nsecond\n");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].text, "first");
    EXPECT_EQ(blocks[1].text, "second");  // equal starts keep file order
    EXPECT_EQ(blocks[2].text, "third");
    // After the skip and the sort, indexes run from 0 to 2 in the new order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(blocks[i].index, i);
    // The skipped entry is the timing line trimmed of its surrounding spaces.
    EXPECT_EQ(parser.skipped_blocks, std::vector<std::string>{"1 --> 2"});

    parser.parse(PLAIN);
    EXPECT_TRUE(parser.skipped_blocks.empty());
}

TEST(SrtParser, NoBlockRaisesWithTheMessage) {
    vf::SrtParser parser;
    // Empty text, a lone byte order mark, blocks without timing lines and an unreadable timing
    // line all throw the same fixed message.
    const std::string inputs[] = {"", "\xEF\xBB\xBF", "1\nHello\n\n2\nworld\n", "1 --> 2\ntext"};
    for (const auto& text : inputs) {
        try {
            parser.parse(text);
            ADD_FAILURE() << "no error for: " << text;
        } catch (const vf::SrtParseError& e) {
            EXPECT_STREQ(e.what(), "No subtitle blocks found in the SRT file.");
        }
    }
    EXPECT_THROW(parser.parse_file("/nonexistent/subtitle.srt"), std::system_error);
}

TEST(SrtParser, SurvivesHostileInput) {
    vf::SrtParser parser;
    std::mt19937 rng(7);
    std::string garbage(1 << 20, '\0');
    for (auto& c : garbage) c = static_cast<char>(rng());
    EXPECT_THROW(parser.parse(garbage), vf::SrtParseError);

    // Long lines without closing brackets or made of near-timings stay linear.
    std::string hostile = "00:00:01,000 --> 00:00:02,000\n" + std::string(2'000'000, '<') + "\n";
    // The long line ends in "-> 1", so it holds an arrow but no readable times. It stays out of
    // the text and is recorded once as skipped, while the 2,000,000 '<' remain as text.
    for (int i = 0; i < 200'000; ++i) hostile += "0:00:00,0 -";
    hostile += "-> 1\n";
    auto blocks = parser.parse(hostile);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text.size(), 2'000'000u);
    EXPECT_EQ(parser.skipped_blocks.size(), 1u);
}

TEST(SrtParser, ReadsLargeFile) {
    std::string text;
    int count = 0;
    // Blocks start every 2 seconds, each with a half-second span, until the text passes 50 MiB.
    // Hours wrap at 100 so they stay two digits.
    while (text.size() < 50u * 1024 * 1024) {
        const double t = count * 2.0;
        char timing[64];
        std::snprintf(timing, sizeof timing, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n",
                      int(t) / 3600 % 100, int(t) / 60 % 60, int(t) % 60, int(t) / 3600 % 100,
                      int(t) / 60 % 60, int(t) % 60);
        text += std::to_string(++count) + "\n" + timing +
                "The narrator reads one more line of the story, twenty one words.\n\n";
    }
    QTemporaryDir dir;
    const auto path = vf::test::fs::path(dir.path().toStdString()) / "large.srt";
    vf::test::write_file(path, text);
    vf::SrtParser parser;
    auto blocks = parser.parse_file(path.string());
    EXPECT_EQ(blocks.size(), static_cast<size_t>(count));
    // Number words become digits: "one" is "1" and "twenty one" is "20 1".
    EXPECT_EQ(blocks.back().normalized, "the narrator reads 1 more line of the story 20 1 words");
}

}  // namespace
