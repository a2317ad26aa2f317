#include "timeline/clip_drag.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "timeline/edit_commands.h"
#include "timeline/timeline_scale.h"

namespace vf {

namespace {
constexpr double CHANGE_EPS = 1e-9;
}

ClipTimes constrain_clip_drag(ClipDragMode mode, ClipTimes initial, double edge, double low,
                              double high) {
    switch (mode) {
        case ClipDragMode::Move: {
            const double length = initial.end - initial.start;
            const double highest = std::max(low, high - length);
            const double start = std::min(std::max(edge, low), highest);
            return {start, start + length};
        }
        case ClipDragMode::ResizeLeft:
            return {std::min(std::max(edge, low), initial.end - MIN_CLIP_DURATION), initial.end};
        case ClipDragMode::ResizeRight:
            return {initial.start,
                    std::max(std::min(edge, high), initial.start + MIN_CLIP_DURATION)};
    }
    return initial;
}

void ClipDragTool::begin(ClipDragMode mode, const Clip& clip, double grab_time) {
    active_ = true;
    mode_ = mode;
    id_ = clip.id;
    grab_time_ = grab_time;
    initial_ = {clip.start, clip.end};
    changed_ = false;
    guide_.reset();
}

bool ClipDragTool::step(TimelineModel& model, double pointer_time, double duration,
                        const Snapper& snap) {
    if (!active_ || !model.clip_by_id(id_)) return false;
    const auto [previous, next] = model.neighbors(id_);
    const double low = previous ? previous->end : 0.0;
    const double high = next ? next->start : duration;
    const double delta = pointer_time - grab_time_;
    const double dragged = mode_ == ClipDragMode::ResizeRight ? initial_.end : initial_.start;
    const SnapResult snapped = snap(dragged + delta, id_);
    const ClipTimes times = constrain_clip_drag(mode_, initial_, snapped.time, low, high);
    model.set_clip_times(id_, times.start, times.end, true);
    changed_ = std::abs(times.start - initial_.start) > CHANGE_EPS ||
               std::abs(times.end - initial_.end) > CHANGE_EPS;
    // The guide shows only while the edge really sits on its magnet, not when a
    // neighbour or the minimum length held it elsewhere.
    const double edge = mode_ == ClipDragMode::ResizeRight ? times.end : times.start;
    guide_.reset();
    if (snapped.magnet && std::abs(edge - *snapped.magnet) <= CHANGE_EPS) guide_ = snapped.magnet;
    return true;
}

bool ClipDragTool::release(TimelineModel* model, QUndoStack* stack) {
    const bool was_active = active_;
    active_ = false;
    guide_.reset();
    if (!was_active || !model || !stack || !changed_) return false;
    const Clip* clip = model->clip_by_id(id_);
    if (!clip) return false;
    const ClipTimes now{clip->start, clip->end};
    model->set_clip_times(id_, initial_.start, initial_.end, true);
    const QString text = mode_ == ClipDragMode::Move ? t(QStringLiteral("Move Clip"))
                                                     : t(QStringLiteral("Resize Clip"));
    stack->push(new SetClipTimesCommand(*model, id_, initial_.start, initial_.end, now.start,
                                        now.end, text));
    return true;
}

bool ClipDragTool::cancel(TimelineModel* model) {
    const bool was_active = active_;
    active_ = false;
    guide_.reset();
    if (!was_active || !model || !changed_ || !model->clip_by_id(id_)) return false;
    model->set_clip_times(id_, initial_.start, initial_.end, true);
    model->notify_clips_changed();
    return true;
}

}  // namespace vf
