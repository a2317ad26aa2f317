/*
 * Builds the timeline panel: a toolbar, then the canvas taking the spare height, then a horizontal
 * scroll bar. The scroll bar counts whole milliseconds of offset. Canvas offset and zoom changes
 * are pushed into it under guard_, and the user's moves of it set the canvas offset. guard_ stops
 * the bar's own valueChanged from feeding back into the canvas. The setters hand data to the
 * canvas and refresh the scroll range or status line as each needs, and the canvas's request
 * signals are re-emitted unchanged as the panel's own.
 */
#include "ui/widgets/timeline/timeline_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "timeline/timeline_status.h"

namespace vf {

namespace {

// Each zoom click multiplies or divides pps by this. Example: 100 → 150 → 100.
constexpr double ZOOM_STEP = 1.5;

// Truncates toward zero because QScrollBar works in ints. Example: 2.9996 s gives 2999.
int whole_ms(double seconds) {
    return static_cast<int>(seconds * 1000.0);
}

QToolButton* tool_button(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    return button;
}

}  // namespace

TimelinePanel::TimelinePanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // make_toolbar must run before the connects below, since it creates the buttons and checkbox
    // they use.
    layout->addWidget(make_toolbar());
    canvas_ = new TimelineCanvas(this);
    layout->addWidget(canvas_, 1);
    scrollbar_ = new QScrollBar(Qt::Horizontal, this);
    // The value is in milliseconds, so one single step is 0.1 s.
    scrollbar_->setSingleStep(100);
    layout->addWidget(scrollbar_);

    connect(zoom_out_, &QToolButton::clicked, this,
            [this] { canvas_->set_zoom(canvas_->pps() / ZOOM_STEP); });
    connect(zoom_in_, &QToolButton::clicked, this,
            [this] { canvas_->set_zoom(canvas_->pps() * ZOOM_STEP); });
    connect(fit_, &QToolButton::clicked, canvas_, &TimelineCanvas::zoom_fit);
    connect(snap_box_, &QCheckBox::toggled, canvas_, &TimelineCanvas::set_snap_enabled);
    connect(canvas_, &TimelineCanvas::offsetChanged, this, &TimelinePanel::on_canvas_offset);
    connect(canvas_, &TimelineCanvas::zoomChanged, this, &TimelinePanel::update_scroll_range);
    connect(scrollbar_, &QScrollBar::valueChanged, this, &TimelinePanel::on_scroll_value);
    forward_canvas_signals();
    // These two calls bring the scroll bar and status line in line with the canvas's initial
    // state.
    update_scroll_range();
    update_status();
}

QWidget* TimelinePanel::make_toolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(new QLabel(t(QStringLiteral("Zoom:")), bar));
    zoom_out_ = tool_button(QString(QChar(0x2212)), bar);
    zoom_in_ = tool_button(QStringLiteral("+"), bar);
    fit_ = tool_button(t(QStringLiteral("Fit")), bar);
    row->addWidget(zoom_out_);
    row->addWidget(zoom_in_);
    row->addWidget(fit_);
    row->addSpacing(14);
    snap_box_ = new QCheckBox(t(QStringLiteral("Snap to frame")), bar);
    // Checked before the toggled connection exists, so this first state is not sent to the canvas
    // through that signal.
    snap_box_->setChecked(true);
    row->addWidget(snap_box_);
    row->addStretch(1);
    status_ = new QLabel(bar);
    status_->setStyleSheet(QStringLiteral("color: #8a8d99; font-family: Menlo, monospace;"));
    row->addWidget(status_);
    return bar;
}

void TimelinePanel::forward_canvas_signals() {
    connect(canvas_, &TimelineCanvas::seekRequested, this, &TimelinePanel::seekRequested);
    connect(canvas_, &TimelineCanvas::selectionChanged, this, &TimelinePanel::selectionChanged);
    connect(canvas_, &TimelineCanvas::replaceImageRequested, this,
            &TimelinePanel::replaceImageRequested);
    connect(canvas_, &TimelineCanvas::deleteRequested, this, &TimelinePanel::deleteRequested);
    connect(canvas_, &TimelineCanvas::duplicateRequested, this, &TimelinePanel::duplicateRequested);
    connect(canvas_, &TimelineCanvas::insertRequested, this, &TimelinePanel::insertRequested);
    connect(canvas_, &TimelineCanvas::clipEdited, this, &TimelinePanel::clipEdited);
    connect(canvas_, &TimelineCanvas::shuttleRequested, this, &TimelinePanel::shuttleRequested);
    connect(canvas_, &TimelineCanvas::playAroundRequested, this,
            &TimelinePanel::playAroundRequested);
}

void TimelinePanel::set_context(TimelineModel* model, QUndoStack* undo_stack,
                                const ImageMap* images, ThumbnailSource* thumbnails, int fps) {
    // clipsChanged is rewired only when the model really changes. All of the old model's
    // connections to this panel are removed. model_ is a QPointer, so a destroyed model reads as
    // null and is not disconnected.
    if (model_ != model) {
        if (model_) disconnect(model_, nullptr, this, nullptr);
        // The status line names the clip under the playhead: an edit can change it.
        if (model)
            connect(model, &TimelineModel::clipsChanged, this, &TimelinePanel::update_status);
    }
    model_ = model;
    // The context is always forwarded to the canvas and the status is refreshed, even for the same
    // model.
    canvas_->set_context(model, undo_stack, images, thumbnails, fps);
    update_status();
}

void TimelinePanel::set_images(const ImageMap* images) {
    canvas_->set_images(images);
}

void TimelinePanel::set_subtitles(std::vector<Subtitle> subtitles) {
    canvas_->set_subtitles(std::move(subtitles));
    update_status();
}

void TimelinePanel::set_waveform(std::optional<WaveformResult> waveform,
                                 const QString& audio_name) {
    canvas_->set_waveform(std::move(waveform), audio_name);
}

void TimelinePanel::set_duration(double seconds) {
    canvas_->set_duration(seconds);
    update_scroll_range();
}

void TimelinePanel::set_playhead(double seconds, bool follow) {
    canvas_->set_playhead(seconds, follow);
    update_status();
}

void TimelinePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_scroll_range();
}

void TimelinePanel::update_scroll_range() {
    guard_ = true;
    // The range covers 0 up to the largest offset, and the page step is the visible span, which
    // sizes the handle. The value is set after the range so the old range does not clamp it.
    scrollbar_->setRange(0, whole_ms(canvas_->max_offset()));
    scrollbar_->setPageStep(whole_ms(canvas_->visible_seconds()));
    scrollbar_->setValue(whole_ms(canvas_->offset()));
    guard_ = false;
}

void TimelinePanel::on_canvas_offset(double seconds) {
    guard_ = true;
    // Mirrors the canvas offset. guard_ keeps the resulting valueChanged from going back to the
    // canvas.
    scrollbar_->setValue(whole_ms(seconds));
    guard_ = false;
}

void TimelinePanel::on_scroll_value(int value) {
    // Ignored while guard_ is set, which means the change came from the panel itself.
    if (guard_) return;
    // Converts milliseconds back to seconds.
    canvas_->set_offset(value / 1000.0, false);
}

// The canvas keeps the subtitles (and their starts) the status line looks up, so the
// panel holds no second copy of a 40,000-entry list.
void TimelinePanel::update_status() {
    // Rebuilt on each playhead, subtitle, context or clip change, since any of them can change the
    // line.
    status_->setText(timeline_status_line(canvas_->playhead(), canvas_->fps(), model_,
                                          canvas_->subtitles(), canvas_->subtitle_starts()));
}

}  // namespace vf
