#pragma once
// Moving and resizing a clip with the mouse: live on the model while the button is held,
// one undoable command when it is released, nothing at all when it is cancelled.
#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>

#include "models/project.h"
#include "timeline/timeline_model.h"
#include "timeline/timeline_snapping.h"

namespace vf {

enum class ClipDragMode { Move, ResizeLeft, ResizeRight };

struct ClipTimes {
    double start = 0.0;
    double end = 0.0;
    bool operator==(const ClipTimes&) const = default;
};

// The times one drag step gives. `edge` is the snapped new position of the dragged edge
// (the start for a move); `low` is the previous clip's end (0 without one) and `high` the
// next clip's start (the timeline's duration without one). A move keeps the length and
// stays between them; a resize keeps at least MIN_CLIP_DURATION, which wins over the
// neighbour when the two conflict.
ClipTimes constrain_clip_drag(ClipDragMode mode, ClipTimes initial, double edge, double low,
                              double high);

class ClipDragTool {
public:
    using Snapper = std::function<SnapResult(double seconds, const std::string& excluded_id)>;

    bool active() const { return active_; }
    ClipDragMode mode() const { return mode_; }
    const std::string& clip_id() const { return id_; }
    bool changed() const { return changed_; }
    ClipTimes initial() const { return initial_; }
    // Where the dragged edge is held by a magnet, for the guide line.
    std::optional<double> guide() const { return guide_; }

    void begin(ClipDragMode mode, const Clip& clip, double grab_time);
    // Applies the pointer's time to the clip, silently. False when the clip is gone.
    bool step(TimelineModel& model, double pointer_time, double duration, const Snapper& snap);
    // Ends the drag. A drag that changed the clip becomes one SetClipTimesCommand: the clip
    // is put back silently and the push applies the new times with a signal for every
    // view. Answers whether a command was pushed.
    bool release(TimelineModel* model, QUndoStack* stack);
    // Ends the drag and puts a changed clip back, announcing it. Answers whether the model
    // was touched.
    bool cancel(TimelineModel* model);
    // The clip disappeared under the drag.
    void forget() {
        active_ = false;
        guide_.reset();
    }

private:
    bool active_ = false;
    ClipDragMode mode_ = ClipDragMode::Move;
    std::string id_;
    double grab_time_ = 0.0;
    ClipTimes initial_;
    bool changed_ = false;
    std::optional<double> guide_;
};

}  // namespace vf
