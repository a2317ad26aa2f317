#pragma once
// What the preview writes over the picture, computed apart from painting: which
// subtitle is on screen, how its text wraps, how large it is, and the information line.
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <vector>

#include "models/project.h"
#include "timeline/timeline_status.h"

namespace vf {

inline constexpr int MAX_SUBTITLE_LINES = 4;

// Words joined while they fit in max_width; a single word wider than that gets a line of
// its own. Only the last max_lines lines are kept.
QStringList wrap_subtitle(const QString& text, const QFontMetrics& metrics, int max_width,
                          int max_lines = MAX_SUBTITLE_LINES);

// The burnt-in subtitle's point size for a canvas height.
int subtitle_point_size(int canvas_height);

// "0:00:12.340   Scene 3   03.png" (without a clip: only the time).
QString preview_info_text(double time, const Clip* clip);

}  // namespace vf
