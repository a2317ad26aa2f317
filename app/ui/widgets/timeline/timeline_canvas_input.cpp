// The timeline canvas's input: mouse, wheel, gesture, keys and the context menu become
// selection, seeking, scrolling, zooming, clip drags and edit requests.
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "timeline/edit_guards.h"
#include "ui/widgets/timeline/clip_tooltip.h"
#include "ui/widgets/timeline/timeline_canvas.h"

namespace vf {

namespace {

// How far around a cut "play around the cut" plays.
constexpr double PLAY_AROUND_SECONDS = 1.0;

// Left and right edges resize. Every other zone, including the body, moves the whole clip.
ClipDragMode drag_mode_for(ClipZone zone) {
    switch (zone) {
        case ClipZone::LeftEdge:
            return ClipDragMode::ResizeLeft;
        case ClipZone::RightEdge:
            return ClipDragMode::ResizeRight;
        default:
            return ClipDragMode::Move;
    }
}

}  // namespace

// clips() and clip_range() limit the hit test to the clips in the current range at the current
// scale. The result is false when nothing is hit. Its index points into clips(), which is how
// every caller here reads it.
ClipHit TimelineCanvas::clip_at_pos(double x, double y) {
    return hit_clip(clips(), clip_range(), scale_, x, y);
}

// Gathers what snap_time needs: the snapping switch, frame rate, pixels per second, the clip and
// subtitle edges of their ranges, and the playhead. The context points into the canvas's own
// lists, so it is only valid during this call.
SnapResult TimelineCanvas::snap(double seconds, const std::vector<std::string>& excluded_ids) {
    SnapContext context;
    context.enabled = snap_enabled_;
    context.fps = fps_;
    context.pps = scale().pps();
    context.clips = &clips();
    context.clip_range = clip_range();
    context.subtitle_starts = &subtitle_starts_;
    context.subtitle_ends = &subtitle_ends_;
    context.subtitle_range = subtitle_range();
    context.playhead = playhead_;
    return snap_time(seconds, context, excluded_ids);
}

// Emits selectionChanged even when the id is unchanged. An empty id clears the selection. It does
// not repaint, so callers follow it with update().
void TimelineCanvas::select(const std::string& id) {
    selected_id_ = id;
    emit selectionChanged(QString::fromStdString(id));
}

// Turns pixels into seconds at the current zoom. A positive distance moves the view back toward
// time 0. Example: at 100 px/s, 50 px lowers the offset by 0.5 s.
void TimelineCanvas::scroll_by_pixels(double pixels) {
    set_offset(scale().offset() - pixels / scale().pps());
}

// Shows an open hand over a clip body, a horizontal resize cursor over any other clip zone, and an
// arrow elsewhere. setCursor runs only when the shape changes, not on every move.
void TimelineCanvas::update_cursor(double x, double y) {
    const ClipHit hit = clip_at_pos(x, y);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (hit) shape = hit.zone == ClipZone::Body ? Qt::OpenHandCursor : Qt::SizeHorCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // The press x and the offset at press are kept, so each move is measured from the start of the
    // pan rather than added up step by step.
    if (event->button() == Qt::MiddleButton) {
        drag_ = DragKind::Pan;
        pan_x_ = p.x();
        pan_offset_ = scale().offset();
        return;
    }
    // Only the left button goes on. Presses in the track label column do nothing.
    if (event->button() != Qt::LeftButton || p.x() < LABEL_W) return;
    const double time = x_to_time(p.x());
    // A press on the ruler starts a seek drag. The time is clamped at 0, so a point before the
    // timeline start seeks to the start.
    if (p.y() <= RULER_H) {
        drag_ = DragKind::Seek;
        emit seekRequested(std::max(0.0, time));
        return;
    }
    if (const ClipHit hit = clip_at_pos(p.x(), p.y())) {
        const Clip& clip = clips()[static_cast<std::size_t>(hit.index)];
        select(clip.id);
        // An edge at a cut moves the cut; with Alt it trims this clip alone.
        const ClipDragMode mode = drag_mode_for(hit.zone);
        const bool trim_only = event->modifiers() & Qt::AltModifier;
        // A roll partner is looked up only when a model exists and Alt is not held. A null partner
        // leaves the drag tool editing this clip alone.
        drag_tool_.begin(mode, clip, time,
                         model_ && !trim_only ? roll_partner(*model_, clip, mode) : nullptr);
        drag_ = DragKind::Clip;
        update();
        return;
    }
    // A press on empty track area clears the selection and seeks to the pressed time.
    select({});
    emit seekRequested(std::max(0.0, time));
    update();
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    switch (drag_) {
        case DragKind::None:
            update_cursor(p.x(), p.y());
            return;
        case DragKind::Pan:
            // The offset is recomputed from the press point every time. Example: at 50 px/s,
            // dragging 100 px to the right sets the offset 2 s before where the pan began.
            set_offset(pan_offset_ - (p.x() - pan_x_) / scale().pps());
            return;
        case DragKind::Seek:
            emit seekRequested(std::max(0.0, x_to_time(p.x())));
            return;
        case DragKind::Clip:
            if (!model_) return;
            // step returns false when the drag changed nothing. In that case the caches are kept
            // and no repaint is made.
            if (!drag_tool_.step(
                    *model_, x_to_time(p.x()), scale().duration(),
                    [this](double s, const std::vector<std::string>& ids) { return snap(s, ids); }))
                return;
            // The clips moved, so cached clip drawing is dropped before the repaint.
            drop_clip_caches();
            update();
            return;
    }
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const bool pan_button = event->button() == Qt::MiddleButton;
    // Only the button that started a drag can end it: the middle button ends only a pan, any other
    // button ends only a seek or clip drag. drag_ is cleared before release, so a drag ends once
    // even if release re-enters.
    if (drag_ == DragKind::None || (drag_ == DragKind::Pan) != pan_button) return;
    const DragKind kind = drag_;
    drag_ = DragKind::None;
    if (kind != DragKind::Clip) return;
    // Returns whether the edit went onto the undo stack. clipEdited is emitted only then.
    const bool pushed = drag_tool_.release(model_, undo_stack_);
    drop_clip_caches();
    update();
    if (pushed) emit clipEdited();
}

// Returns true only if a drag was in progress. A pan returns to the offset saved at the press. A
// seek drag leaves the playhead where it last went. Caches are dropped only when cancelling a clip
// drag reports a change.
bool TimelineCanvas::cancel_drag() {
    if (drag_ == DragKind::None) return false;
    const DragKind kind = drag_;
    drag_ = DragKind::None;
    if (kind == DragKind::Pan) set_offset(pan_offset_);
    if (kind == DragKind::Clip && drag_tool_.cancel(model_)) drop_clip_caches();
    update();
    return true;
}

void TimelineCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = event->position();
    // Double clicks in the label column or off any clip do nothing.
    if (p.x() < LABEL_W) return;
    if (const ClipHit hit = clip_at_pos(p.x(), p.y()))
        emit replaceImageRequested(
            QString::fromStdString(clips()[static_cast<std::size_t>(hit.index)].id));
}

void TimelineCanvas::wheelEvent(QWheelEvent* event) {
    // Accepting the event keeps the wheel from reaching parent widgets, even when it caused no
    // change.
    event->accept();
    const QPoint angle = event->angleDelta();
    // Qt maps the Command key of macOS to the Control modifier.
    if (event->modifiers() & Qt::ControlModifier) {
        // The vertical delta is used, or the horizontal one when there is no vertical movement.
        // Zoom centres on the pointer's x.
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        if (delta != 0) set_zoom(scale().pps() * wheel_zoom_factor(delta), event->position().x());
        return;
    }
#ifdef Q_OS_MACOS
    // Trackpads on macOS report exact pixels. These scroll along the dominant axis, and a tie goes
    // to the vertical one.
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        scroll_by_pixels(std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y());
        return;
    }
#endif
    const int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    // The angle delta comes in eighths of a degree, 120 per notch. Example: a delta of 240 scrolls
    // 2 × WHEEL_SCROLL_PX_PER_NOTCH pixels.
    scroll_by_pixels(delta / 120.0 * WHEEL_SCROLL_PX_PER_NOTCH);
}

bool TimelineCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const ClipHit hit =
            drag_ == DragKind::None ? clip_at_pos(help->pos().x(), help->pos().y()) : ClipHit{};
        if (hit)
            QToolTip::showText(help->globalPos(),
                               clip_tooltip(clips()[static_cast<std::size_t>(hit.index)]), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The pinch value is a relative change, so pps is multiplied by 1 + value. Example:
            // 0.1 turns 200 px/s into 220 px/s around the gesture's x. Other gestures go on to
            // QWidget.
            set_zoom(scale().pps() * (1.0 + gesture->value()), gesture->position().x());
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TimelineCanvas::request_play_around() {
    // Needs a model and a selected clip that it still finds. It plays one second either side of
    // the clip start, clamped at 0, and passes the playhead as the point to return to. Example: a
    // start of 0.4 gives 0.0 to 1.4.
    const Clip* clip = model_ && !selected_id_.empty() ? model_->clip_by_id(selected_id_) : nullptr;
    if (!clip) return;
    emit playAroundRequested(std::max(0.0, clip->start - PLAY_AROUND_SECONDS),
                             clip->start + PLAY_AROUND_SECONDS, playhead_);
}

void TimelineCanvas::keyPressEvent(QKeyEvent* event) {
    const double frame = frame_duration(fps_);
    // J, K, L and slash act only without Ctrl, Alt or Meta. Shift is allowed.
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
        case Qt::Key_Escape:
            // With no drag running, Escape falls through to QWidget.
            if (cancel_drag()) return event->accept();
            break;
        case Qt::Key_Left:
            // Left and Home are clamped at 0. Right is not clamped here.
            emit seekRequested(std::max(0.0, playhead_ - frame));
            return event->accept();
        case Qt::Key_Right:
            emit seekRequested(playhead_ + frame);
            return event->accept();
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (!selected_id_.empty()) {
                emit deleteRequested(QString::fromStdString(selected_id_));
                return event->accept();
            }
            break;
        case Qt::Key_Home:
            emit seekRequested(0.0);
            return event->accept();
        case Qt::Key_End:
            emit seekRequested(scale().duration());
            return event->accept();
        case Qt::Key_J:
        case Qt::Key_K:
        case Qt::Key_L:
            if (!plain) break;
            // J asks for reverse (−1), K for stop (0) and L for forward (1).
            emit shuttleRequested(event->key() == Qt::Key_J   ? -1
                                  : event->key() == Qt::Key_K ? 0
                                                              : 1);
            return event->accept();
        case Qt::Key_Slash:
            if (!plain || selected_id_.empty()) break;
            request_play_around();
            return event->accept();
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void TimelineCanvas::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The menu is built in run_context_menu, which takes the positions as plain arguments.
    run_context_menu(event->pos(), event->globalPos());
}

void TimelineCanvas::run_context_menu(const QPoint& pos, const QPoint& global_pos) {
    // No menu over the label column. context_time_ keeps the clicked time, clamped at 0.
    if (pos.x() < LABEL_W) return;
    context_time_ = std::max(0.0, x_to_time(pos.x()));
    QMenu menu(this);
    if (const ClipHit hit = clip_at_pos(pos.x(), pos.y())) {
        // Each clip action captures its own copy of the id, so it acts on the clicked clip even if
        // the selection changes while the menu is open.
        const std::string id = clips()[static_cast<std::size_t>(hit.index)].id;
        const QString qid = QString::fromStdString(id);
        select(id);
        update();
        connect(menu.addAction(t(QStringLiteral("Replace Image..."))), &QAction::triggered, this,
                [this, qid] { emit replaceImageRequested(qid); });
        connect(menu.addAction(t(QStringLiteral("Duplicate (split copy)"))), &QAction::triggered,
                this, [this, qid] { emit duplicateRequested(qid); });
        connect(menu.addAction(t(QStringLiteral("Delete"))), &QAction::triggered, this,
                [this, qid] { emit deleteRequested(qid); });
        connect(menu.addAction(t(QStringLiteral("Play Around Cut"))), &QAction::triggered, this,
                [this] { request_play_around(); });
        menu.addSeparator();
    }
    // The time is captured by value, so Insert uses this click's time whatever context_time_ holds
    // later.
    const double time = context_time_;
    connect(menu.addAction(t(QStringLiteral("Insert Image Here..."))), &QAction::triggered, this,
            [this, time] { emit insertRequested(time); });
    // menu is a local object destroyed when this method returns, so menu_runner_ must be finished
    // with it by then.
    menu_runner_(menu, global_pos);
}

}  // namespace vf
