#pragma once
// The slow zoom or pan over a still ("Ken Burns"): the frame shows a view of a picture
// prepared somewhat larger than the frame, and the view moves from one place to another
// over the clip, starting and stopping softly. The view never leaves the larger picture,
// so nothing from outside it is ever shown.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vf::render {

enum class Motion { None, Gentle };

// "none" or "gentle"; nothing for any other word.
std::optional<Motion> motion_from_name(std::string_view name);
const char* motion_name(Motion motion);

// The larger picture a moving still is prepared at: room for a zoom of a fifth.
QSize motion_canvas_size(QSize frame);

struct MotionPath {
    QRectF from;  // the view on the first frame, in the larger picture's pixels
    QRectF to;    // and on the last

    // The view at `progress` (0 at the first frame, 1 at the last), eased at both ends.
    QRectF view_at(double progress) const;
};

// The path of the clip at `position` in the timeline showing `name`: the kind of move
// changes from one clip to the next, its focus depends on both, and the same clip always
// moves the same way, so rendering again gives the same video.
MotionPath gentle_motion(QSize canvas, QSize frame, std::size_t position, const std::string& name);

// The view scaled onto a frame of the given size, smoothly and with sub-pixel placement
// so a slow pan glides instead of stepping from pixel to pixel.
QImage frame_from_view(const QImage& canvas, const QRectF& view, QSize frame);

}  // namespace vf::render
