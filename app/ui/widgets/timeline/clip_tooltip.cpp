/*
 * Builds a clip's hover text as rich HTML: a bold scene and image line, the start and end times
 * with the duration, an optional score, a shortened subtitle in italics, and a grey editing hint.
 * The lines are joined with line breaks inside one paragraph that does not wrap.
 */
#include "ui/widgets/timeline/clip_tooltip.h"

#include <QStringList>

#include "i18n/i18n.h"
#include "utils/time_format.h"

namespace vf {
namespace {

// Enough of the subtitle to recognise it; the inspector shows the whole text.
constexpr int SUBTITLE_CHARS = 80;

QString time_text(double seconds) {
    return QString::fromStdString(format_time(seconds));
}

}  // namespace

QString clip_tooltip(const Clip& clip) {
    QStringList lines;
    // The image name is HTML-escaped because the tooltip is rich text; an empty name shows a dash.
    const QString image = clip.image.empty() ? QStringLiteral("&mdash;")
                                             : QString::fromStdString(clip.image).toHtmlEscaped();
    lines << "<b>" + t(QStringLiteral("Scene")) + " " + QString::number(clip.scene) +
                 "</b> &middot; " + image;
    lines << time_text(clip.start) + " &rarr; " + time_text(clip.end) + " (" +
                 QString::number(clip.duration(), 'f', 3) + " s)";
    // A score of zero or less gets no line.
    if (clip.score > 0)
        lines << t(QStringLiteral("Score")) + " " + QString::number(clip.score, 'f', 1);
    if (!clip.subtitle.empty()) {
        // simplified() collapses newlines and runs of spaces into single spaces before the length
        // check.
        QString text = QString::fromStdString(clip.subtitle).simplified();
        // A 100-character subtitle becomes 79 characters plus an ellipsis, which makes 80.
        if (text.size() > SUBTITLE_CHARS) text = text.left(SUBTITLE_CHARS - 1) + QChar(0x2026);
        lines << "<i>" + text.toHtmlEscaped() + "</i>";
    }
    lines << "<span style=\"color:#9aa0a6;\">" +
                 t(QStringLiteral(
                     "Drag an edge to move the cut; hold Alt to trim this clip only.")) +
                 "</span>";
    // white-space:pre keeps each line from wrapping, so the breaks come only from the joined
    // lines.
    return "<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>";
}

}  // namespace vf
