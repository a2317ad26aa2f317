#include "ui/widgets/preview_text.h"

#include <QRegularExpression>
#include <algorithm>

#include "i18n/i18n.h"
#include "utils/time_format.h"

namespace vf {

QStringList wrap_subtitle(const QString& text, const QFontMetrics& metrics, int max_width,
                          int max_lines) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList lines;
    QString line;
    for (const QString& word : text.split(spaces, Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= max_width) {
            line = joined;
        } else {
            lines.append(line);
            line = word;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    if (lines.size() > max_lines) lines = lines.mid(lines.size() - max_lines);
    return lines;
}

int subtitle_point_size(int canvas_height) {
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
