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

namespace {

// clip_covering from the answer to the previous time: a few steps for a time close to it,
// a search otherwise. `after` is the position of the first clip starting past the time.
class CoveringCursor {
public:
    explicit CoveringCursor(const std::vector<Clip>& clips) : clips_(clips) {}

    const Clip* at(double seconds) {
        constexpr size_t NEAR_STEPS = 4;
        size_t steps = 0;
        while (after_ < clips_.size() && !(seconds < clips_[after_].start) && steps++ < NEAR_STEPS)
            ++after_;
        while (after_ > 0 && seconds < clips_[after_ - 1].start && steps++ < NEAR_STEPS) --after_;
        if (steps > NEAR_STEPS || !settled(seconds))
            after_ = static_cast<size_t>(
                std::upper_bound(clips_.begin(), clips_.end(), seconds,
                                 [](double t, const Clip& clip) { return t < clip.start; }) -
                clips_.begin());
        if (after_ == 0) return nullptr;
        const Clip& clip = clips_[after_ - 1];
        return seconds < clip.end ? &clip : nullptr;
    }

private:
    bool settled(double seconds) const {
        return (after_ == clips_.size() || seconds < clips_[after_].start) &&
               (after_ == 0 || !(seconds < clips_[after_ - 1].start));
    }

    const std::vector<Clip>& clips_;
    size_t after_ = 0;
};

}  // namespace

std::vector<const Clip*> clips_showing(const std::vector<Clip>& clips,
                                       const std::vector<Subtitle>& subtitles) {
    std::vector<const Clip*> shown;
    shown.reserve(subtitles.size());
    CoveringCursor middle(clips), start(clips);
    for (const Subtitle& subtitle : subtitles) {
        const Clip* clip = middle.at((subtitle.start + subtitle.end) / 2);
        shown.push_back(clip ? clip : start.at(subtitle.start));
    }
    return shown;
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
