#pragma once
// The editor's one-line description of a time: clock, frame, scene and subtitle.
#include <QString>
#include <vector>

#include "models/project.h"
#include "timeline/timeline_model.h"

namespace vf {

// The subtitle covering a time among subtitles sorted by start (with their starts): the
// last one starting at or before it, when the time is before its end.
const Subtitle* subtitle_at(const std::vector<Subtitle>& subtitles,
                            const std::vector<double>& starts, double seconds);

// The clip the timeline shows for a subtitle, among clips sorted by start: the one covering
// the subtitle's middle, else the one covering its start; null when neither is covered.
const Clip* clip_showing(const std::vector<Clip>& clips, const Subtitle& subtitle);
// The same for every subtitle at once: subtitles in time order cost a step each rather
// than two searches.
std::vector<const Clip*> clips_showing(const std::vector<Clip>& clips,
                                       const std::vector<Subtitle>& subtitles);

// "0:00:12.500   Frame 375   Scene 3 (03.png)   “text”": the parts joined by three
// spaces; the scene and subtitle only when one covers the time, a subtitle longer than 60
// characters cut to 57 and "...".
QString timeline_status_line(double seconds, int fps, const TimelineModel* model,
                             const std::vector<Subtitle>& subtitles,
                             const std::vector<double>& starts);

}  // namespace vf
