#include "timeline/timeline_status.h"

#include <QStringList>
#include <algorithm>

#include "i18n/i18n.h"
#include "utils/time_format.h"

namespace vf {

namespace {
constexpr int STATUS_TEXT_MAX = 60;
constexpr int STATUS_TEXT_CUT = 57;
}  // namespace

const Subtitle* subtitle_at(const std::vector<Subtitle>& subtitles,
                            const std::vector<double>& starts, double seconds) {
    const auto upper = std::upper_bound(starts.begin(), starts.end(), seconds);
    if (upper == starts.begin()) return nullptr;
    const auto i = static_cast<std::size_t>(upper - starts.begin()) - 1;
    if (i >= subtitles.size() || !(seconds < subtitles[i].end)) return nullptr;
    return &subtitles[i];
}

namespace {

const Clip* clip_covering(const std::vector<Clip>& clips, double seconds) {
    const auto after = std::upper_bound(clips.begin(), clips.end(), seconds,
                                        [](double t, const Clip& clip) { return t < clip.start; });
    if (after == clips.begin()) return nullptr;
    const Clip& clip = *(after - 1);
    return seconds < clip.end ? &clip : nullptr;
}

}  // namespace

const Clip* clip_showing(const std::vector<Clip>& clips, const Subtitle& subtitle) {
    if (const Clip* clip = clip_covering(clips, (subtitle.start + subtitle.end) / 2)) return clip;
    return clip_covering(clips, subtitle.start);
}

QString timeline_status_line(double seconds, int fps, const TimelineModel* model,
                             const std::vector<Subtitle>& subtitles,
                             const std::vector<double>& starts) {
    QStringList parts;
    parts << QString::fromStdString(format_time(seconds));
    parts << t(QStringLiteral("Frame")) + ' ' + QString::number(time_to_frame(seconds, fps));
    if (const Clip* clip = model ? model->clip_at(seconds) : nullptr)
        parts << t(QStringLiteral("Scene")) + ' ' + QString::number(clip->scene) + " (" +
                     QString::fromStdString(clip->image) + ')';
    if (const Subtitle* sub = subtitle_at(subtitles, starts, seconds)) {
        // Characters, not bytes: a Turkish subtitle is cut where the reader counts.
        std::u32string chars = QString::fromStdString(sub->text).toStdU32String();
        if (chars.size() > STATUS_TEXT_MAX) chars = chars.substr(0, STATUS_TEXT_CUT) + U"...";
        const QString text = QString::fromStdU32String(chars);
        parts << QString(QChar(0x201C)) + text + QChar(0x201D);
    }
    return parts.join(QStringLiteral("   "));
}

}  // namespace vf
