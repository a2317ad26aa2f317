/*
 * Tests subtitle burning on a flat grey frame. SubtitleBurner draws text in the lower half only
 * while a block lasts, and next_change and shows_text report the frames where the drawn text
 * changes, including the pages of a long block. fit_subtitle_lines wraps text to a width and
 * shrinks the font it is given. Every placement check counts the pixels that differ from the grey.
 */
#include "render/subtitle_burn.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>

#include "support/test_support.h"

namespace vf::render {
namespace {

const QSize FRAME(640, 360);
constexpr int FPS = 10;
// Any pixel not exactly this grey counts as drawn by the burner.
const QColor GREY(90, 90, 90);

Subtitle block(double start, double end, const std::string& text) {
    Subtitle subtitle;
    subtitle.start = start;
    subtitle.end = end;
    subtitle.text = text;
    return subtitle;
}

QImage grey_frame() {
    QImage image(FRAME, QImage::Format_RGB32);
    image.fill(GREY);
    return image;
}

// Pixels the text changed, counted in the frame's upper and lower halves.
std::pair<int, int> changed_above_and_below(const QImage& image) {
    int above = 0, below = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != GREY) ++(y < image.height() / 2 ? above : below);
    return {above, below};
}

class SubtitleBurn : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
};

TEST_F(SubtitleBurn, TextIsDrawnLowInTheFrameOnlyWhileItsBlockLasts) {
    SubtitleBurner burner({block(1.0, 2.0, "Once upon a time")}, FPS, FRAME);
    // The block from 1.0 to 2.0 s covers frames 10 to 19 at 10 fps; frame 15 is inside.
    const QImage inside = burner.over(grey_frame(), 15);
    const auto [above, below] = changed_above_and_below(inside);
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 500);
    // Both white text and its dark outline are there.
    bool white = false, dark = false;
    for (int y = FRAME.height() / 2; y < FRAME.height(); ++y)
        for (int x = 0; x < FRAME.width(); ++x) {
            white |= inside.pixelColor(x, y).lightness() > 240;
            dark |= inside.pixelColor(x, y).lightness() < 30;
        }
    EXPECT_TRUE(white && dark);
    // Nothing below the title-safe area's bottom tenth.
    for (int y = FRAME.height() * 9 / 10 + 4; y < FRAME.height(); ++y)
        for (int x = 0; x < FRAME.width(); ++x) ASSERT_EQ(inside.pixelColor(x, y), GREY) << y;
    // Frames 9 and 20 sit just outside the block's 10 to 19. Outside the block the frame must come
    // back unchanged.
    for (const std::int64_t outside : {0, 9, 20, 35})
        EXPECT_EQ(burner.over(grey_frame(), outside), grey_frame()) << outside;
}

TEST_F(SubtitleBurn, TheTextChangesOnTheFramesOfItsBlocks) {
    // The blocks are given out of order. At 10 fps, first covers frames 5 to 14, second 20 to 29
    // and third 29 to 39, so third starts on second's last frame. From 20 the next change is 29,
    // from 29 it is 40, and after 40 there is none, shown as the largest int64.
    SubtitleBurner burner({block(2.0, 3.0, "second"), block(0.5, 1.5, "first"),
                           block(2.9, 4.0, "third, over the second's end")},
                          FPS, FRAME);
    struct Case {
        std::int64_t frame;
        std::int64_t next;
        bool text;
    };
    for (const Case c : {Case{0, 5, false}, Case{5, 15, true}, Case{14, 15, true},
                         Case{15, 20, false}, Case{20, 29, true}, Case{29, 40, true},
                         Case{40, std::numeric_limits<std::int64_t>::max(), false}}) {
        EXPECT_EQ(burner.next_change(c.frame), c.next) << c.frame;
        EXPECT_EQ(burner.shows_text(c.frame), c.text) << c.frame;
    }
}

TEST_F(SubtitleBurn, LinesFitTheWidthAndShrinkBeforeGoingPastTwo) {
    const QString word = QStringLiteral("narration ");
    constexpr int WIDTH = 500;
    QFont full = QGuiApplication::font();
    full.setPixelSize(40);
    // How many words one line holds at the full size.
    const QFontMetricsF metrics(full);
    int per_line = 1;
    while (metrics.horizontalAdvance(word.repeated(per_line + 1).trimmed()) <= WIDTH) ++per_line;
    ASSERT_GE(per_line, 2);
    struct Case {
        int words;
        int lines;  // -1: more than two
        bool shrunk;
    };
    // 2 * per_line words fill two lines at full size, and one word more forces a smaller font on
    // two lines. 12 * per_line cannot fit two lines even shrunk, so it takes more lines but stays
    // at 30 px or above.
    for (const Case c : {Case{1, 1, false}, Case{2 * per_line, 2, false},
                         Case{2 * per_line + 1, 2, true}, Case{12 * per_line, -1, true}}) {
        // fit_subtitle_lines changes the font it is handed, so each case starts from a fresh 40 px
        // copy.
        QFont font = full;
        const QStringList lines = fit_subtitle_lines(word.repeated(c.words), font, WIDTH);
        SCOPED_TRACE(c.words);
        if (c.lines > 0)
            EXPECT_EQ(lines.size(), c.lines);
        else
            EXPECT_GT(lines.size(), 2);
        EXPECT_EQ(font.pixelSize() < 40, c.shrunk);
        EXPECT_GE(font.pixelSize(), 30);
        // Every line must fit WIDTH at the size finally chosen.
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), WIDTH) << line.toStdString();
    }
}

TEST_F(SubtitleBurn, ALongBlockIsShownAsTwoLinePagesSharingItsTime) {
    std::string text;
    // 80 words over 6 s, which is frames 0 to 59.
    for (int i = 0; i < 80; ++i) text += "word ";
    SubtitleBurner burner({block(0.0, 6.0, text)}, FPS, FRAME);
    std::int64_t frame = 0;
    int pages = 0;
    while (frame < 60) {
        ASSERT_TRUE(burner.shows_text(frame)) << frame;
        const auto [above, below] = changed_above_and_below(burner.over(grey_frame(), frame));
        // A page taller than two lines would reach into the upper half.
        EXPECT_EQ(above, 0) << "page " << pages << " runs past two lines";
        EXPECT_GT(below, 0);
        // Stepping by next_change visits each page once, and the pages must end exactly at frame
        // 60.
        frame = burner.next_change(frame);
        ++pages;
    }
    EXPECT_EQ(frame, 60);
    EXPECT_GE(pages, 2);
}

}  // namespace
}  // namespace vf::render
