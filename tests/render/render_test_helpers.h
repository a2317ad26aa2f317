#pragma once
// Small pieces the render tests share: clips for a timeline, colours compared with room
// for the encoder's loss.
#include <QColor>
#include <cstdlib>
#include <string>

#include "models/project.h"

namespace vf::test {

inline Clip clip_of(const std::string& image, double start, double end) {
    Clip clip;
    clip.image = image;
    clip.start = start;
    clip.end = end;
    return clip;
}

inline bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace vf::test
