#pragma once
// A slider that jumps to the clicked position and keeps dragging from there, instead of
// stepping a page towards the click.
#include <QSlider>

namespace vf {

class SeekSlider : public QSlider {
    Q_OBJECT

public:
    explicit SeekSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // The value under a pointer x, for a handle of that width.
    int value_at(int x, int handle_width = 0) const;
    // True while a click is moving the value to the pointer, just before the handle is
    // grabbed: that change is part of a drag, not a seek of its own.
    bool is_jumping() const { return jumping_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect handle_rect() const;

    bool jumping_ = false;
};

}  // namespace vf
