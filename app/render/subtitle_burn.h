#pragma once
// Subtitles burnt into the video: white text with a dark outline in the interface's
// font, bottom-centred inside the title-safe area, never more than two lines. A block
// too long for two lines at a readable size is shown as consecutive two-line pages
// sharing its time in proportion to their length.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "models/project.h"

namespace vf::render {

inline constexpr int MAX_BURNT_LINES = 2;

// The text's lines at the largest size from `font` down to its smallest readable one
// at which it fits in two lines of max_width; more than two lines only when it does not
// fit even then. The font's pixel size is set to the size chosen.
QStringList fit_subtitle_lines(const QString& text, QFont& font, int max_width);

// The burnt-in text of a whole render, drawn one block at a time: only the block on
// screen is kept as a picture, so memory does not grow with the number of subtitles.
class SubtitleBurner {
public:
    SubtitleBurner(const std::vector<Subtitle>& subtitles, int fps, QSize frame);

    // The first frame after `frame` at which the text on screen changes.
    std::int64_t next_change(std::int64_t frame) const;
    bool shows_text(std::int64_t frame) const { return page_at(frame) != nullptr; }
    // The picture with the text on screen at `frame` drawn over it (the picture itself
    // when there is none).
    QImage over(const QImage& picture, std::int64_t frame);

private:
    struct Page {
        std::int64_t first_frame;
        std::int64_t end_frame;
        QStringList lines;
        QFont font;
    };
    void add_block(const Subtitle& subtitle, int fps);
    const Page* page_at(std::int64_t frame) const;
    void draw_page(const Page& page);

    QSize frame_;
    std::vector<Page> pages_;  // in time order, never overlapping
    const Page* drawn_ = nullptr;
    QImage drawn_image_;  // the page's text, premultiplied, placed at drawn_at_
    QPoint drawn_at_;
};

}  // namespace vf::render
