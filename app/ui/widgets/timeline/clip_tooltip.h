#pragma once
// What hovering a clip on the timeline tells: its scene, picture, times, match score and
// subtitle, and how its edges are edited.
#include <QString>

#include "models/project.h"

namespace vf {

QString clip_tooltip(const Clip& clip);

}  // namespace vf
