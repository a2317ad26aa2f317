/*
 * Makes a click on the slider's track move the value straight to the pointer before QSlider
 * handles the press. The press then lands on the handle and starts an ordinary drag. jumping_ is
 * set only around that one setValue call, so valueChanged listeners can tell the jump apart.
 */
#include "ui/widgets/seek_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace vf {

SeekSlider::SeekSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

int SeekSlider::value_at(int x, int handle_width) const {
    // The span is at least 1 so that a widget narrower than its handle never passes a zero or
    // negative span.
    const int span = std::max(1, width() - handle_width);
    // Subtracting half the handle width puts the handle's centre under the pointer.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - handle_width / 2, span,
                                           invertedAppearance());
}

QRect SeekSlider::handle_rect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void SeekSlider::mousePressEvent(QMouseEvent* event) {
    // Only left clicks jump, and only when the range is not empty.
    if (event->button() == Qt::LeftButton && maximum() > minimum()) {
        const QRect handle = handle_rect();
        const QPoint at = event->position().toPoint();
        // A press on the handle itself is left to QSlider's normal drag.
        if (!handle.contains(at)) {
            jumping_ = true;
            setValue(value_at(at.x(), handle.width()));
            jumping_ = false;
        }
    }
    // The handle is now under the pointer, so the ordinary press grabs it and the drag
    // continues from here.
    QSlider::mousePressEvent(event);
}

}  // namespace vf
