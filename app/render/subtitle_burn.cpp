/*
 * Burns subtitle text into rendered frames. The constructor sorts the subtitles by start time and
 * turns each block into one or more timed pages of at most MAX_BURNT_LINES lines, trimming the
 * page before so that no two pages overlap. over() finds the page at a frame by binary search and
 * draws a cached picture of it over the frame. draw_page renders that picture again only when the
 * page changes, so the frames of one page reuse it. next_change lets the caller skip frames where
 * nothing changes; drawn_ points into pages_, which is only filled during construction.
 */
#include "render/subtitle_burn.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/render_plan.h"
#include "utils/word_wrap.h"

namespace vf::render {
namespace {

// Sizes as shares of the frame's height, so every video size looks alike: the text's
// usual size, the smallest it shrinks to for a long block, and its outline.
constexpr double TEXT_SIZE = 0.055;
// The smallest size is used as a ratio to TEXT_SIZE: a 59 px starting size gives 59 * 0.042 /
// 0.055 = 45 px, about 76% of the start.
constexpr double SMALLEST_TEXT_SIZE = 0.042;
// Each failed attempt to fit the text keeps 94% of the size, e.g. 59 → 55 → 51 → 47 → 44.
constexpr double SHRINK_STEP = 0.94;
// At 59 px text the outline is 59 * 0.14 ≈ 8.3 px, with 2 px as the floor in draw_page.
constexpr double OUTLINE_SHARE_OF_TEXT = 0.14;
// The title-safe area: what every screen shows, however it crops the picture's edges.
constexpr double SAFE_WIDTH = 0.8;
// The last line's descent ends 90% of the way down the frame, so 10% of the height stays free
// below the text.
constexpr double SAFE_BOTTOM = 0.9;
const QColor OUTLINE_COLOUR(0, 0, 0, 230);

// Rounds the share of the height, with a floor of 8 px: a 1080-high frame gives 59 px at
// TEXT_SIZE, and a 100-high frame gives 6 px, raised to 8.
int text_pixels(QSize frame, double share) {
    return std::max(8, static_cast<int>(std::lround(frame.height() * share)));
}

}  // namespace

// Wraps the text at falling sizes until it fits. Starting at 59 px, the sizes tried are 59, 55, 51
// and 47; the next step gives 44, which is clamped to the 45 px floor and returned even if the
// text still takes more than two lines.
QStringList fit_subtitle_lines(const QString& text, QFont& font, int max_width) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
    // A font sized in points reports no pixel size, so 16 px is the starting size then.
    const int largest = font.pixelSize() > 0 ? font.pixelSize() : 16;
    const int smallest = std::max(1, static_cast<int>(largest * SMALLEST_TEXT_SIZE / TEXT_SIZE));
    QStringList lines;
    for (int size = largest;; size = std::min(size - 1, static_cast<int>(size * SHRINK_STEP))) {
        font.setPixelSize(std::max(size, smallest));
        lines = wrap_words(words, QFontMetricsF(font), max_width);
        // More than MAX_BURNT_LINES lines come back only once the smallest size is reached; the
        // caller splits them into pages.
        if (lines.size() <= MAX_BURNT_LINES || size <= smallest) return lines;
    }
}

// stable_sort keeps the given order among blocks that start together, so the one listed later is
// added last and wins the overlap in add_block.
SubtitleBurner::SubtitleBurner(const std::vector<Subtitle>& subtitles, int fps, QSize frame)
    : frame_(frame) {
    std::vector<const Subtitle*> ordered;
    for (const Subtitle& subtitle : subtitles) ordered.push_back(&subtitle);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Subtitle* a, const Subtitle* b) { return a->start < b->start; });
    for (const Subtitle* subtitle : ordered) add_block(*subtitle, fps);
}

// Each block gets its own copy of the application font, in bold at 5.5% of the frame height. It is
// wrapped to 80% of the frame width, and the font size chosen is stored in every page of the
// block.
void SubtitleBurner::add_block(const Subtitle& subtitle, int fps) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(text_pixels(frame_, TEXT_SIZE));
    const QStringList lines = fit_subtitle_lines(QString::fromStdString(subtitle.text), font,
                                                 static_cast<int>(frame_.width() * SAFE_WIDTH));
    // Text that wraps to no lines adds no page.
    if (lines.isEmpty()) return;
    // Pages of two lines share the block's time by their number of characters.
    std::vector<QStringList> pages;
    // Five lines make pages of 2, 2 and 1 line.
    for (qsizetype i = 0; i < lines.size(); i += MAX_BURNT_LINES)
        pages.push_back(lines.mid(i, MAX_BURNT_LINES));
    double total = 0.0;
    // Lengths count the lines joined by single spaces. Pages of 30 and 10 characters in a 4 s
    // block starting at 10 s get 10–13 s and 13–14 s.
    for (const QStringList& page : pages) total += static_cast<double>(page.join(' ').size());
    double done = 0.0;
    for (const QStringList& page : pages) {
        const double from = subtitle.start + subtitle.duration() * done / total;
        done += static_cast<double>(page.join(' ').size());
        const double to = subtitle.start + subtitle.duration() * done / total;
        Page added{frame_at_time(from, fps), frame_at_time(to, fps), page, font};
        // A later block wins where two overlap.
        if (!pages_.empty())
            pages_.back().end_frame = std::min(pages_.back().end_frame, added.first_frame);
        // The previous page was just cut at this page's first frame; if that left it with no
        // frames, it is dropped.
        if (!pages_.empty() && pages_.back().end_frame <= pages_.back().first_frame)
            pages_.pop_back();
        // A page shorter than one frame is not kept. The trimming above keeps pages_ free of
        // overlaps, which page_at and next_change rely on.
        if (added.end_frame > added.first_frame) pages_.push_back(std::move(added));
    }
}

// upper_bound finds the first page that starts after the frame; the page before it is the last one
// to start at or before the frame. With pages [10,20) and [25,40), frame 22 lands on the first
// page, and 22 ≥ 20 gives null.
const SubtitleBurner::Page* SubtitleBurner::page_at(std::int64_t frame) const {
    auto after = std::upper_bound(pages_.begin(), pages_.end(), frame,
                                  [](std::int64_t f, const Page& p) { return f < p.first_frame; });
    if (after == pages_.begin()) return nullptr;
    const Page& page = *std::prev(after);
    return frame < page.end_frame ? &page : nullptr;
}

// With pages [10,20) and [25,40): frame 5 gives 10, frame 15 gives 20, frame 22 gives 25, and
// frame 40 gives the maximum, meaning there is no further change. Pages that have already ended
// are skipped.
std::int64_t SubtitleBurner::next_change(std::int64_t frame) const {
    for (const Page& page : pages_) {  // few calls: once per still and gap
        if (page.first_frame > frame) return page.first_frame;
        if (page.end_frame > frame) return page.end_frame;
    }
    return std::numeric_limits<std::int64_t>::max();
}

QImage SubtitleBurner::over(const QImage& picture, std::int64_t frame) {
    const Page* page = page_at(frame);
    if (!page) return picture;
    // The cache is checked by address, which stays valid because pages_ is not changed after
    // construction.
    if (drawn_ != page) draw_page(*page);
    // Only the text's rectangle is painted onto a copy of the frame; the caller's image is left as
    // it is.
    QImage result = picture;
    QPainter painter(&result);
    painter.drawImage(drawn_at_, drawn_image_);
    return result;
}

// The outline is the glyphs' own outline stroked: it follows every letter at the same
// width, so the text reads on a white sky and on a black night alike.
void SubtitleBurner::draw_page(const Page& page) {
    const QFontMetricsF metrics(page.font);
    // The outline is at least 2 px however small the text is.
    const double outline = std::max(2.0, page.font.pixelSize() * OUTLINE_SHARE_OF_TEXT);
    const double last_baseline = frame_.height() * SAFE_BOTTOM - metrics.descent();
    QPainterPath text;
    for (qsizetype i = 0; i < page.lines.size(); ++i) {
        const double baseline =
            last_baseline - metrics.lineSpacing() * static_cast<double>(page.lines.size() - 1 - i);
        // Each line is centred by its own width, so lines of different lengths stay centred.
        const double left = (frame_.width() - metrics.horizontalAdvance(page.lines[i])) / 2.0;
        text.addText(left, baseline, page.font, page.lines[i]);
    }
    // The text's box is widened by the outline width on every side so the stroke is not cut off,
    // then clipped to the frame.
    const QRect area = text.boundingRect()
                           .adjusted(-outline, -outline, outline, outline)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(), frame_));
    // The picture covers only the text's area, not the whole frame.
    drawn_image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    drawn_image_.fill(Qt::transparent);
    QPainter painter(&drawn_image_);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is in frame coordinates; this shift maps the area's corner to the image's origin.
    painter.translate(-area.topLeft());
    // The stroke is centred on the glyph edges, so a pen twice the outline width puts the full
    // outline outside the letters; the white fill drawn next covers the inner half.
    painter.strokePath(
        text, QPen(OUTLINE_COLOUR, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(text, Qt::white);
    // The position and page are stored so that over() can reuse this picture for every frame of
    // the page.
    drawn_at_ = area.topLeft();
    drawn_ = &page;
}

}  // namespace vf::render
