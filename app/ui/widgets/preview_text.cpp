/*
 * Computes the preview overlay's text without painting anything: it wraps a subtitle into a
 * bounded number of lines, picks a font size from the canvas height, and builds the information
 * line from a time and an optional clip.
 */
#include "ui/widgets/preview_text.h"

#include <QRegularExpression>
#include <algorithm>

#include "i18n/i18n.h"
#include "utils/time_format.h"
#include "utils/word_wrap.h"

namespace vf {

QStringList wrap_subtitle(const QString& text, const QFontMetrics& metrics, int max_width,
                          int max_lines) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Splitting on runs of whitespace and skipping empty parts means that leading, trailing or
    // doubled spaces produce no empty words.
    QStringList lines = wrap_words(text.split(spaces, Qt::SkipEmptyParts), metrics, max_width);
    if (lines.size() > max_lines) lines = lines.mid(lines.size() - max_lines);
    return lines;
}

int subtitle_point_size(int canvas_height) {
    // A 480-pixel canvas gives 20 points; a 200-pixel canvas gives 11 rather than 8.
    return std::max(11, canvas_height / 24);
}

QString preview_info_text(double time, const Clip* clip) {
    QString text = QString::fromStdString(format_time(time));
    if (clip) {
        const QString separator = QStringLiteral("   ");
        text += separator + t(QStringLiteral("Scene")) + QLatin1Char(' ') +
                QString::number(clip->scene) + separator + QString::fromStdString(clip->image);
    }
    return text;
}

}  // namespace vf
