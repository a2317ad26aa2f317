#include "render/motion.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vf::render {
namespace {

// The larger picture is this much larger than the frame: the view can zoom by as much
// without ever being enlarged, which would soften it.
constexpr double CANVAS_MARGIN = 1.2;
// How far a zoom goes, and how much smaller than the larger picture a panning view is:
// enough to be seen, little enough that a face or a word in the picture stays in view.
constexpr double ZOOM = 1.15;
constexpr double PAN_VIEW_SHRINK = 1.12;

enum class Move { ZoomIn, PanRight, ZoomOut, PanLeft, PanUp, PanDown };
constexpr std::array MOVES = {Move::ZoomIn,  Move::PanRight, Move::ZoomOut,
                              Move::PanLeft, Move::PanUp,    Move::PanDown};

// FNV-1a: the same numbers on every machine and every run, unlike std::hash.
std::uint64_t stable_hash(const std::string& name, std::size_t position) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const char c : name) mix(static_cast<unsigned char>(c));
    for (std::size_t i = 0; i < sizeof position; ++i)
        mix(static_cast<unsigned char>(position >> (8 * i)));
    return hash;
}

// A rectangle of `size` centred on `centre` as far as the canvas allows.
QRectF placed(QSizeF size, QPointF centre, const QRectF& canvas) {
    QRectF rect(QPointF(), size);
    rect.moveCenter(centre);
    rect.moveLeft(std::clamp(rect.left(), canvas.left(), canvas.right() - rect.width()));
    rect.moveTop(std::clamp(rect.top(), canvas.top(), canvas.bottom() - rect.height()));
    return rect;
}

// One of the thirds lines or the middle, along a side of the given length.
double third_point(double length, std::uint64_t choice) {
    return length * static_cast<double>(1 + choice % 3) / 4.0;
}

}  // namespace

std::optional<Motion> motion_from_name(std::string_view name) {
    if (name == "none") return Motion::None;
    if (name == "gentle") return Motion::Gentle;
    return std::nullopt;
}

const char* motion_name(Motion motion) {
    return motion == Motion::Gentle ? "gentle" : "none";
}

QSize motion_canvas_size(QSize frame) {
    auto even = [](double side) {
        return 2 * static_cast<int>(std::ceil(side * CANVAS_MARGIN / 2));
    };
    return {even(frame.width()), even(frame.height())};
}

QRectF MotionPath::view_at(double progress) const {
    const double t = std::clamp(progress, 0.0, 1.0);
    const double eased = (1.0 - std::cos(std::numbers::pi * t)) / 2.0;
    auto mix = [eased](double a, double b) { return a + (b - a) * eased; };
    return QRectF(mix(from.left(), to.left()), mix(from.top(), to.top()),
                  mix(from.width(), to.width()), mix(from.height(), to.height()));
}

MotionPath gentle_motion(QSize canvas, QSize frame, std::size_t position, const std::string& name) {
    const QRectF area{QPointF(), QSizeF(canvas)};
    const QSizeF wide = QSizeF(frame).scaled(QSizeF(canvas), Qt::KeepAspectRatio);
    const std::uint64_t hash = stable_hash(name, position);
    const QPointF focus(third_point(area.width(), hash), third_point(area.height(), hash >> 8));
    const QRectF whole = placed(wide, area.center(), area);
    const QRectF close = placed(wide / ZOOM, focus, area);
    const QSizeF pan = wide / PAN_VIEW_SHRINK;
    // A pan runs along one side, crossing the picture at one of three heights or places.
    const double across_y = third_point(area.height(), hash >> 16);
    const double across_x = third_point(area.width(), hash >> 16);
    switch (MOVES[position % MOVES.size()]) {
        case Move::ZoomIn:
            return {whole, close};
        case Move::ZoomOut:
            return {close, whole};
        case Move::PanRight:
            return {placed(pan, {0.0, across_y}, area),
                    placed(pan, {area.right(), across_y}, area)};
        case Move::PanLeft:
            return {placed(pan, {area.right(), across_y}, area),
                    placed(pan, {0.0, across_y}, area)};
        case Move::PanUp:
            return {placed(pan, {across_x, area.bottom()}, area),
                    placed(pan, {across_x, 0.0}, area)};
        case Move::PanDown:
            return {placed(pan, {across_x, 0.0}, area),
                    placed(pan, {across_x, area.bottom()}, area)};
    }
    return {whole, whole};
}

QImage frame_from_view(const QImage& canvas, const QRectF& view, QSize frame) {
    QImage image(frame, QImage::Format_RGB32);
    QPainter painter(&image);
    // Bilinear drawing: several times faster than a smooth QImage::scaled, and the view
    // is never more than a fifth larger than the frame, where bilinear loses nothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), QSizeF(frame)), canvas, view);
    return image;
}

}  // namespace vf::render
