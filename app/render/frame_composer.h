#pragma once
// The picture of one output frame: a source image fitted to the frame, and the frames
// shown when there is no picture to show.
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <string_view>

namespace vf::render {

enum class FitMode {
    Blur,  // the whole picture, on a blurred copy of itself filling the frame
    Fill,  // the frame filled, the picture's overflow cut off
};

// "blur" or "fill"; nothing for any other word.
std::optional<FitMode> fit_mode_from_name(std::string_view name);
const char* fit_mode_name(FitMode mode);

// The source fitted to the frame, as Format_RGB32. A null source gives a black frame.
QImage compose_frame(const QImage& source, QSize frame, FitMode mode);

// What the preview shows for a clip whose picture cannot be found.
QImage missing_picture_frame(QSize frame, const QString& clip_name);

QImage black_frame(QSize frame);

}  // namespace vf::render
