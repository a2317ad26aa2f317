#pragma once
// Greedy word wrapping shared by the preview's subtitle and the subtitle burnt into a
// render, so both break a block's lines at the same words.
#include <QString>
#include <QStringList>

namespace vf {

// Words joined into lines no wider than max_width; a word wider on its own gets a line of
// its own. Metrics is QFontMetrics or QFontMetricsF.
template <class Metrics, class Width>
QStringList wrap_words(const QStringList& words, const Metrics& metrics, Width max_width) {
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= max_width) {
            line = joined;
        } else {
            lines.append(line);
            line = word;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

}  // namespace vf
