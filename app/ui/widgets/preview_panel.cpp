/*
 * Builds the preview widget: the canvas above a seek slider above a row of transport buttons and a
 * time label. The buttons only re-emit their clicks as signals, and the owner pushes state back in
 * through set_duration, set_time and set_playing. The slider works in whole milliseconds.
 * slider_held_ is set on press and cleared on release. While it is set, the playback clock no
 * longer moves the slider, and dragging only updates the frame and the label. Release then sends a
 * single seek.
 */
#include "ui/widgets/preview_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/seek_slider.h"
#include "utils/time_format.h"

namespace vf {
namespace {

// Caps the value at the largest int so a very long duration cannot overflow the cast; 1.5 s gives
// 1500.
int to_ms(double seconds) {
    return static_cast<int>(std::min(seconds * 1000.0, 2147483647.0));
}

QString play_text(bool playing) {
    return playing ? t(QStringLiteral("\u23F8 Pause")) : t(QStringLiteral("\u25B6 Play"));
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
    canvas_ = new PreviewCanvas(this);
    slider_ = new SeekSlider(Qt::Horizontal, this);
    // The range is empty until set_duration gives it a length.
    slider_->setRange(0, 0);
    slider_->setFocusPolicy(Qt::NoFocus);
    prev_button_ = make_button(t(QStringLiteral("\u23EE Scene")));
    play_button_ = make_button(play_text(false));
    stop_button_ = make_button(t(QStringLiteral("\u23F9 Stop")));
    next_button_ = make_button(t(QStringLiteral("Scene \u23ED")));
    time_label_ = new QLabel(this);
    time_label_->setStyleSheet(QStringLiteral("font-family: Menlo, monospace;"));
    show_time(0.0);

    auto* transport = new QHBoxLayout;
    transport->setContentsMargins(6, 2, 6, 4);
    for (QPushButton* button : {prev_button_, play_button_, stop_button_, next_button_})
        transport->addWidget(button);
    transport->addStretch(1);
    transport->addWidget(time_label_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(canvas_, 1);
    column->addWidget(slider_);
    column->addLayout(transport);

    connect(prev_button_, &QPushButton::clicked, this, &PreviewPanel::prevSceneClicked);
    connect(play_button_, &QPushButton::clicked, this, &PreviewPanel::playToggled);
    connect(stop_button_, &QPushButton::clicked, this, &PreviewPanel::stopClicked);
    connect(next_button_, &QPushButton::clicked, this, &PreviewPanel::nextSceneClicked);
    // sliderPressed arrives from QSlider's own press handling, after a SeekSlider jump has already
    // changed the value.
    connect(slider_, &QSlider::sliderPressed, this, [this] { slider_held_ = true; });
    connect(slider_, &QSlider::valueChanged, this, &PreviewPanel::on_slider_moved);
    connect(slider_, &QSlider::sliderReleased, this, &PreviewPanel::on_slider_released);
}

// Buttons never take the keyboard focus: Space and the arrow keys belong to the
// window's actions and the timeline.
QPushButton* PreviewPanel::make_button(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void PreviewPanel::set_duration(double seconds) {
    duration_ = std::max(0.0, seconds);
    {
        // setRange can clamp the current value and emit valueChanged, which would reach
        // on_slider_moved and request a seek; the blocker stops that.
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, to_ms(duration_));
    }
    // A new duration resets the label to zero. The canvas and slider value are left to the next
    // set_time.
    show_time(0.0);
}

void PreviewPanel::set_playing(bool playing) {
    play_button_->setText(play_text(playing));
}

void PreviewPanel::set_time(double seconds) {
    // The canvas follows the clock even while the slider is held.
    canvas_->set_time(seconds);
    if (!slider_held_) {
        // Blocked so that clock-driven slider moves are not echoed back as seek requests.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(to_ms(seconds));
    }
    show_time(seconds);
}

void PreviewPanel::show_time(double seconds) {
    // Shows "elapsed / total", both in the shared time format.
    time_label_->setText(QString::fromStdString(format_time(seconds)) + QStringLiteral(" / ") +
                         QString::fromStdString(format_time(duration_)));
}

// While the slider is held the frame follows it at once; the audio moves only on release.
void PreviewPanel::on_slider_moved(int value) {
    const double seconds = value / 1000.0;
    canvas_->set_time(seconds);
    show_time(seconds);
    // Seeks only for changes made outside a mouse drag. The held flag and isSliderDown cover a
    // drag, and is_jumping covers the jump a track click makes before sliderPressed has set
    // slider_held_.
    if (!slider_held_ && !slider_->isSliderDown() && !slider_->is_jumping())
        emit seekRequested(seconds);
}

void PreviewPanel::on_slider_released() {
    slider_held_ = false;
    // The one seek for the whole drag, taken from the final slider value in milliseconds.
    emit seekRequested(slider_->value() / 1000.0);
}

}  // namespace vf
