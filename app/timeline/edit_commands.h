#pragma once
// Undoable timeline edits. Each command changes clips only through the TimelineModel,
// so every view refreshes from the model's signals. Clips a command inserts are kept as
// private copies and inserted afresh (same id) on every redo. No command merges with
// another: every push is one step of the undo history.
//
// A command names its clips and its match by their stable ids (clip id, subtitle index)
// and finds them when it runs, never by pointer or position: the history may outlive a
// rebuild or a reload. A command whose clip or match is gone changes nothing, logs it and
// marks itself obsolete, which takes it off the history.
#include <QString>
#include <QUndoCommand>
#include <optional>
#include <string>
#include <vector>

#include "models/project.h"
#include "timeline/timeline_model.h"

namespace vf {

// One frame at 30 frames per second: the shortest piece a match override leaves.
inline constexpr double MIN_CLIP_SECONDS = 1.0 / 30.0;

// A move or a resize. The pusher leaves the clip at its old times: the push applies
// the new ones.
class SetClipTimesCommand : public QUndoCommand {
public:
    SetClipTimesCommand(TimelineModel& model, std::string clip_id, double old_start, double old_end,
                        double new_start, double new_end, const QString& text = QString());
    void redo() override;
    void undo() override;

private:
    TimelineModel& model_;
    std::string clip_id_;
    double old_start_, old_end_, new_start_, new_end_;
};

// Moves the cut between two touching clips: the left clip ends and the right clip starts
// at the new time, their other edges stay. The pusher leaves the cut where it was.
class RollCutCommand : public QUndoCommand {
public:
    RollCutCommand(TimelineModel& model, std::string left_id, std::string right_id, double old_cut,
                   double new_cut);
    void redo() override;
    void undo() override;

private:
    void place_cut(double at);

    TimelineModel& model_;
    std::string left_id_, right_id_;
    double old_cut_, new_cut_;
};

class ReplaceImageCommand : public QUndoCommand {
public:
    ReplaceImageCommand(TimelineModel& model, std::string clip_id, std::string old_image,
                        std::string new_image);
    void redo() override;
    void undo() override;

private:
    TimelineModel& model_;
    std::string clip_id_;
    std::string old_image_, new_image_;
};

class DeleteClipCommand : public QUndoCommand {
public:
    DeleteClipCommand(TimelineModel& model, const Clip& clip);
    void redo() override;
    void undo() override;

private:
    TimelineModel& model_;
    Clip clip_;
};

// A new clip, optionally cutting short the host clip it was inserted into.
class InsertClipCommand : public QUndoCommand {
public:
    InsertClipCommand(TimelineModel& model, const Clip& clip,
                      std::optional<std::string> host_id = std::nullopt,
                      std::optional<double> host_old_end = std::nullopt,
                      std::optional<double> host_new_end = std::nullopt,
                      const QString& text = QString());
    void redo() override;
    void undo() override;

private:
    TimelineModel& model_;
    Clip clip_;
    std::optional<std::string> host_id_;
    std::optional<double> host_old_end_, host_new_end_;
};

// Splits a clip at its midpoint into two clips showing the same content.
class DuplicateClipCommand : public QUndoCommand {
public:
    DuplicateClipCommand(TimelineModel& model, const Clip& clip);
    void redo() override;
    void undo() override;

    const Clip& second_half() const { return second_; }

private:
    TimelineModel& model_;
    std::string clip_id_;
    double end_;
    double midpoint_;
    Clip second_;
};

// How an override lands on the timeline: it splits the clip covering the subtitle's
// start, inserts a piece into the gap there, or, where no piece fits, changes only the
// match.
enum class OverrideMode { Split, Insert, MatchOnly };

// Forces one subtitle to one scene, in the match list and on the timeline. Every
// decision is taken at construction from the timeline as it is then; redo and undo
// only replay it. The match is found by its subtitle index each time the command runs.
class OverrideMatchCommand : public QUndoCommand {
public:
    OverrideMatchCommand(TimelineModel& model, const MatchResult& match, int new_scene,
                         std::string new_image, double subtitle_start, double subtitle_end,
                         std::string subtitle_text,
                         std::optional<double> next_subtitle_start = std::nullopt,
                         double min_duration = MIN_CLIP_SECONDS);
    void redo() override;
    void undo() override;

    OverrideMode mode() const { return mode_; }
    // The clips redo inserts, in insertion order (override piece before tail piece).
    const std::vector<Clip>& prepared_clips() const { return prepared_; }

private:
    void prepare_split(const Clip& covering, double subtitle_start,
                       std::optional<double> next_start, double min_duration);
    void prepare_gap(double subtitle_start, double subtitle_end, double min_duration);
    Clip override_piece(double start, double end) const;
    // The project's match record for the subtitle, or null (logged) when it is gone, or
    // when the clip the override splits is gone.
    MatchResult* targets_or_report();

    TimelineModel& model_;
    int subtitle_index_;
    MatchResult snapshot_;
    int new_scene_;
    std::string new_image_;
    std::string subtitle_text_;
    OverrideMode mode_ = OverrideMode::MatchOnly;

    // Split mode: the covering clip as it was, and the times and content it takes.
    std::optional<Clip> covering_;
    double covering_new_start_ = 0.0;
    double covering_new_end_ = 0.0;
    bool covering_takes_content_ = false;

    std::vector<Clip> prepared_;
};

// Takes the timeline at a subtitle as right: its match becomes the user's own, naming the
// scene and image the timeline shows there. No clip changes, so accepting never moves a
// cut; later builds and the review of doubtful matches treat it like an override.
class AcceptMatchCommand : public QUndoCommand {
public:
    AcceptMatchCommand(TimelineModel& model, const MatchResult& match, int scene,
                       std::optional<std::string> image);
    void redo() override;
    void undo() override;

private:
    MatchResult* target();

    TimelineModel& model_;
    int subtitle_index_;
    MatchResult snapshot_;
    int scene_;
    std::optional<std::string> image_;
};

}  // namespace vf
