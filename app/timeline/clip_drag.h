#pragma once
// Moving and resizing a clip with the mouse: live on the model while the button is held,
// one undoable command when it is released, nothing at all when it is cancelled. An edge
// shared with a touching neighbour is a cut: dragging it moves the cut (a roll), so one clip
// grows as the other shrinks and no gap opens. A free edge, or any edge when the caller
// asks for a trim, changes the dragged clip alone.
#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Where a rolled cut lands: between the left clip's start and the right clip's end, each
// clip keeping at least MIN_CLIP_DURATION.
double constrain_cut(double edge, double left_start, double right_end);

// The neighbour that shares the edge a resize drags (touching within TIME_TOLERANCE), or
// null for a move and for a free edge.
const Clip* roll_partner(const TimelineModel& model, const Clip& clip, ClipDragMode mode);

class ClipDragTool {
public:
    using Snapper =
        std::function<SnapResult(double seconds, const std::vector<std::string>& excluded_ids)>;

    bool active() const { return active_; }
    ClipDragMode mode() const { return mode_; }
    const std::string& clip_id() const { return id_; }
    bool changed() const { return changed_; }
    ClipTimes initial() const { return initial_; }
    // The drag moves the cut between the clip and this neighbour.
    bool rolling() const { return !partner_id_.empty(); }
    // Where the dragged edge is held by a magnet, for the guide line.
    std::optional<double> guide() const { return guide_; }

    // A partner (see roll_partner) makes a resize a roll.
    void begin(ClipDragMode mode, const Clip& clip, double grab_time,
               const Clip* partner = nullptr);
    // Applies the pointer's time to the clip, silently. False when the clip is gone.
    bool step(TimelineModel& model, double pointer_time, double duration, const Snapper& snap);
    // Ends the drag. A drag that changed the clip becomes one command (SetClipTimesCommand,
    // or RollCutCommand for a roll): the clips are put back silently and the push applies
    // the new times with a signal for every view. Answers whether a command was pushed.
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
    // The rolled cut as the drag began: the clips on either side, the left clip's start,
    // the cut, the right clip's end.
    struct Cut {
        std::string left_id, right_id;
        double left_start, at, right_end;
    };
    Cut initial_cut() const;
    bool step_roll(TimelineModel& model, double pointer_time, const Snapper& snap);
    bool release_roll(TimelineModel& model, QUndoStack& stack);
    void hold_guide(const SnapResult& snapped, double edge);
    // Puts the dragged clip (and a rolled partner) back at its times, silently.
    void restore(TimelineModel& model) const;

    bool active_ = false;
    ClipDragMode mode_ = ClipDragMode::Move;
    std::string id_;
    double grab_time_ = 0.0;
    ClipTimes initial_;
    std::string partner_id_;
    ClipTimes partner_initial_;
    bool changed_ = false;
    std::optional<double> guide_;
};

}  // namespace vf
