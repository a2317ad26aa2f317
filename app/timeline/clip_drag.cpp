/*
 * Turns pointer positions into clip times while a mouse button is held, then into one undoable
 * command on release. begin records the clip's starting times and, for a resize with a touching
 * neighbour, that partner. Each step recomputes the times from those starting values, snaps the
 * dragged edge, clamps it against the neighbours and the minimum length, and writes the result to
 * the model silently. release puts the clips back and pushes a command that applies the final
 * times. cancel only restores them.
 */
#include "timeline/clip_drag.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "timeline/edit_commands.h"
#include "timeline/timeline_scale.h"

namespace vf {

namespace {
// Tolerance below which a time counts as unchanged, both for the changed flag and for matching an
// edge to its magnet.
constexpr double CHANGE_EPS = 1e-9;
}

ClipTimes constrain_clip_drag(ClipDragMode mode, ClipTimes initial, double edge, double low,
                              double high) {
    switch (mode) {
        case ClipDragMode::Move: {
            // Example: low 2, high 10, length 3, edge 9 gives highest 7, so the clip lands at 7 to
            // 10.
            const double length = initial.end - initial.start;
            // When the gap is shorter than the clip, highest falls to low, so the start pins at
            // low and the end passes high.
            const double highest = std::max(low, high - length);
            const double start = std::min(std::max(edge, low), highest);
            return {start, start + length};
        }
        case ClipDragMode::ResizeLeft:
            // The outer min applies last, so end minus MIN_CLIP_DURATION caps the start even when
            // that lies below low.
            return {std::min(std::max(edge, low), initial.end - MIN_CLIP_DURATION), initial.end};
        case ClipDragMode::ResizeRight:
            return {initial.start,
                    std::max(std::min(edge, high), initial.start + MIN_CLIP_DURATION)};
    }
    return initial;
}

double constrain_cut(double edge, double left_start, double right_end) {
    const double lowest = left_start + MIN_CLIP_DURATION;
    // A span too short for two minimum clips makes highest equal lowest, so the left clip keeps
    // its minimum.
    const double highest = std::max(lowest, right_end - MIN_CLIP_DURATION);
    return std::min(std::max(edge, lowest), highest);
}

const Clip* roll_partner(const TimelineModel& model, const Clip& clip, ClipDragMode mode) {
    const auto [previous, next] = model.neighbors(clip.id);
    if (mode == ClipDragMode::ResizeLeft && previous &&
        std::abs(previous->end - clip.start) <= TIME_TOLERANCE)
        return previous;
    if (mode == ClipDragMode::ResizeRight && next &&
        std::abs(next->start - clip.end) <= TIME_TOLERANCE)
        return next;
    return nullptr;
}

void ClipDragTool::begin(ClipDragMode mode, const Clip& clip, double grab_time,
                         const Clip* partner) {
    active_ = true;
    mode_ = mode;
    id_ = clip.id;
    grab_time_ = grab_time;
    initial_ = {clip.start, clip.end};
    const bool resize = mode != ClipDragMode::Move;
    // A move never rolls, so any partner passed in is dropped.
    partner_id_ = resize && partner ? partner->id : std::string();
    partner_initial_ = resize && partner ? ClipTimes{partner->start, partner->end} : ClipTimes{};
    changed_ = false;
    guide_.reset();
}

ClipDragTool::Cut ClipDragTool::initial_cut() const {
    const bool right = mode_ == ClipDragMode::ResizeRight;
    // For ResizeRight the dragged clip is on the left and the cut is its end. For ResizeLeft it is
    // on the right and the cut is its start.
    return {right ? id_ : partner_id_, right ? partner_id_ : id_,
            right ? initial_.start : partner_initial_.start, right ? initial_.end : initial_.start,
            right ? partner_initial_.end : initial_.end};
}

void ClipDragTool::hold_guide(const SnapResult& snapped, double edge) {
    // The guide shows only while the edge really sits on its magnet, not when a
    // neighbour or the minimum length held it elsewhere.
    guide_.reset();
    if (snapped.magnet && std::abs(edge - *snapped.magnet) <= CHANGE_EPS) guide_ = snapped.magnet;
}

bool ClipDragTool::step_roll(TimelineModel& model, double pointer_time, const Snapper& snap) {
    if (!model.clip_by_id(partner_id_)) return false;
    const Cut before = initial_cut();
    // Both clips are excluded from snapping, so their own edges cannot act as magnets for the cut.
    const SnapResult snapped = snap(before.at + pointer_time - grab_time_, {id_, partner_id_});
    const double cut = constrain_cut(snapped.time, before.left_start, before.right_end);
    model.set_clip_times(before.left_id, before.left_start, cut, true);
    model.set_clip_times(before.right_id, cut, before.right_end, true);
    // Compared with the cut where the drag began, so dragging back to it counts as unchanged.
    changed_ = std::abs(cut - before.at) > CHANGE_EPS;
    hold_guide(snapped, cut);
    return true;
}

bool ClipDragTool::step(TimelineModel& model, double pointer_time, double duration,
                        const Snapper& snap) {
    if (!active_ || !model.clip_by_id(id_)) return false;
    if (rolling()) return step_roll(model, pointer_time, snap);
    const auto [previous, next] = model.neighbors(id_);
    const double low = previous ? previous->end : 0.0;
    const double high = next ? next->start : duration;
    // The offset is taken from the grab point and applied to the initial edge, so each step starts
    // from the drag's origin rather than the last step.
    const double delta = pointer_time - grab_time_;
    const double dragged = mode_ == ClipDragMode::ResizeRight ? initial_.end : initial_.start;
    const SnapResult snapped = snap(dragged + delta, {id_});
    const ClipTimes times = constrain_clip_drag(mode_, initial_, snapped.time, low, high);
    model.set_clip_times(id_, times.start, times.end, true);
    changed_ = std::abs(times.start - initial_.start) > CHANGE_EPS ||
               std::abs(times.end - initial_.end) > CHANGE_EPS;
    hold_guide(snapped, mode_ == ClipDragMode::ResizeRight ? times.end : times.start);
    return true;
}

bool ClipDragTool::release(TimelineModel* model, QUndoStack* stack) {
    const bool was_active = active_;
    active_ = false;
    guide_.reset();
    if (!was_active || !model || !stack || !changed_) return false;
    const Clip* clip = model->clip_by_id(id_);
    if (!clip) return false;
    if (rolling()) return release_roll(*model, *stack);
    const ClipTimes now{clip->start, clip->end};
    // The clip is restored silently first, because pushing the command runs its redo, which
    // applies the new times with a signal.
    model->set_clip_times(id_, initial_.start, initial_.end, true);
    const QString text = mode_ == ClipDragMode::Move ? t(QStringLiteral("Move Clip"))
                                                     : t(QStringLiteral("Resize Clip"));
    stack->push(new SetClipTimesCommand(*model, id_, initial_.start, initial_.end, now.start,
                                        now.end, text));
    return true;
}

bool ClipDragTool::release_roll(TimelineModel& model, QUndoStack& stack) {
    const Cut before = initial_cut();
    const Clip* left = model.clip_by_id(before.left_id);
    if (!left || !model.clip_by_id(before.right_id)) return false;
    // The dragged cut is read from the left clip before restore overwrites it.
    const double cut = left->end;
    restore(model);
    stack.push(new RollCutCommand(model, before.left_id, before.right_id, before.at, cut));
    return true;
}

void ClipDragTool::restore(TimelineModel& model) const {
    model.set_clip_times(id_, initial_.start, initial_.end, true);
    if (rolling() && model.clip_by_id(partner_id_))
        model.set_clip_times(partner_id_, partner_initial_.start, partner_initial_.end, true);
}

bool ClipDragTool::cancel(TimelineModel* model) {
    const bool was_active = active_;
    active_ = false;
    guide_.reset();
    if (!was_active || !model || !changed_ || !model->clip_by_id(id_)) return false;
    restore(*model);
    // restore is silent, so views learn of the reverted times only from this notification.
    model->notify_clips_changed();
    return true;
}

}  // namespace vf
