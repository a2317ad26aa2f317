#include "timeline/edit_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/i18n.h"
#include "utils/log.h"

namespace vf {

namespace {

QString history_text(const char* english) {
    return QString::fromStdString(t(english));
}

QString or_default(const QString& given, const char* fallback) {
    return given.isEmpty() ? QString::fromUtf8(fallback) : given;
}

// Tolerances of the override decisions: a subtitle start "at" a cut (clip times are
// rounded in the project file, subtitle times are not), and the slack that keeps a gap
// of exactly one minimum piece from being refused by rounding.
constexpr double SAME_TIME = TIME_TOLERANCE;
constexpr double SLACK = 1e-9;

// False, with a log line, when the command's target is gone; the command then marks
// itself obsolete so that the history drops it instead of replaying a no-op.
bool still_there(QUndoCommand& command, bool present, const std::string& what) {
    if (present) return true;
    get_logger("velnor-fenzo.timeline")
        ->warn("{}: {} is no longer in the project; nothing changed", command.text().toStdString(),
               what);
    command.setObsolete(true);
    return false;
}

bool clip_there(QUndoCommand& command, const TimelineModel& model, const std::string& id) {
    return still_there(command, model.clip_by_id(id) != nullptr, "clip " + id);
}

}  // namespace

// ---- SetClipTimesCommand

SetClipTimesCommand::SetClipTimesCommand(TimelineModel& model, std::string clip_id,
                                         double old_start, double old_end, double new_start,
                                         double new_end, const QString& text)
    : QUndoCommand(or_default(text, "Move Clip")),
      model_(model),
      clip_id_(std::move(clip_id)),
      old_start_(old_start),
      old_end_(old_end),
      new_start_(new_start),
      new_end_(new_end) {}

void SetClipTimesCommand::redo() {
    if (clip_there(*this, model_, clip_id_)) model_.set_clip_times(clip_id_, new_start_, new_end_);
}

void SetClipTimesCommand::undo() {
    if (clip_there(*this, model_, clip_id_)) model_.set_clip_times(clip_id_, old_start_, old_end_);
}

// ---- RollCutCommand

RollCutCommand::RollCutCommand(TimelineModel& model, std::string left_id, std::string right_id,
                               double old_cut, double new_cut)
    : QUndoCommand(history_text("Move Cut")),
      model_(model),
      left_id_(std::move(left_id)),
      right_id_(std::move(right_id)),
      old_cut_(old_cut),
      new_cut_(new_cut) {}

void RollCutCommand::redo() {
    place_cut(new_cut_);
}

void RollCutCommand::undo() {
    place_cut(old_cut_);
}

void RollCutCommand::place_cut(double at) {
    if (!clip_there(*this, model_, left_id_) || !clip_there(*this, model_, right_id_)) return;
    // Both edges change before anyone looks: one announcement for the one cut.
    const double left_start = model_.clip_by_id(left_id_)->start;
    const double right_end = model_.clip_by_id(right_id_)->end;
    model_.set_clip_times(left_id_, left_start, at, true);
    model_.set_clip_times(right_id_, at, right_end, true);
    model_.notify_clips_changed();
}

// ---- ReplaceImageCommand

ReplaceImageCommand::ReplaceImageCommand(TimelineModel& model, std::string clip_id,
                                         std::string old_image, std::string new_image)
    : QUndoCommand(history_text("Replace Image")),
      model_(model),
      clip_id_(std::move(clip_id)),
      old_image_(std::move(old_image)),
      new_image_(std::move(new_image)) {}

void ReplaceImageCommand::redo() {
    if (clip_there(*this, model_, clip_id_)) model_.set_clip_content(clip_id_, new_image_);
}

void ReplaceImageCommand::undo() {
    if (clip_there(*this, model_, clip_id_)) model_.set_clip_content(clip_id_, old_image_);
}

// ---- DeleteClipCommand

DeleteClipCommand::DeleteClipCommand(TimelineModel& model, const Clip& clip)
    : QUndoCommand(history_text("Delete Clip")), model_(model), clip_(clip) {}

void DeleteClipCommand::redo() {
    // A clip deleted by a rebuild must not come back with this command's undo.
    if (clip_there(*this, model_, clip_.id)) model_.remove_clip(clip_.id);
}

void DeleteClipCommand::undo() {
    model_.insert_clip(clip_);
}

// ---- InsertClipCommand

InsertClipCommand::InsertClipCommand(TimelineModel& model, const Clip& clip,
                                     std::optional<std::string> host_id,
                                     std::optional<double> host_old_end,
                                     std::optional<double> host_new_end, const QString& text)
    : QUndoCommand(or_default(text, "Insert Clip")),
      model_(model),
      clip_(clip),
      host_id_(std::move(host_id)),
      host_old_end_(host_old_end),
      host_new_end_(host_new_end) {}

void InsertClipCommand::redo() {
    if (host_id_ && host_old_end_ && host_new_end_) {
        if (const Clip* host = model_.clip_by_id(*host_id_)) {
            model_.set_clip_times(*host_id_, host->start, *host_new_end_, true);
        }
    }
    model_.insert_clip(clip_);
}

void InsertClipCommand::undo() {
    model_.remove_clip(clip_.id);
    if (host_id_ && host_old_end_) {
        if (const Clip* host = model_.clip_by_id(*host_id_)) {
            model_.set_clip_times(*host_id_, host->start, *host_old_end_);
        }
    }
}

// ---- DuplicateClipCommand

DuplicateClipCommand::DuplicateClipCommand(TimelineModel& model, const Clip& clip)
    : QUndoCommand(history_text("Duplicate Clip")),
      model_(model),
      clip_id_(clip.id),
      end_(clip.end),
      midpoint_(clip.start + clip.duration() / 2.0),
      second_(clip) {
    second_.id = new_clip_id();
    second_.start = midpoint_;
    second_.end = clip.end;
}

void DuplicateClipCommand::redo() {
    if (!clip_there(*this, model_, clip_id_)) return;
    const Clip* clip = model_.clip_by_id(clip_id_);
    model_.set_clip_times(clip_id_, clip->start, midpoint_, true);
    model_.insert_clip(second_);
}

void DuplicateClipCommand::undo() {
    model_.remove_clip(second_.id);
    if (const Clip* clip = model_.clip_by_id(clip_id_)) {
        model_.set_clip_times(clip_id_, clip->start, end_);
    }
}

// ---- OverrideMatchCommand

OverrideMatchCommand::OverrideMatchCommand(TimelineModel& model, const MatchResult& match,
                                           int new_scene, std::string new_image,
                                           double subtitle_start, double subtitle_end,
                                           std::string subtitle_text,
                                           std::optional<double> next_subtitle_start,
                                           double min_duration)
    : QUndoCommand(history_text("Override Match")),
      model_(model),
      subtitle_index_(match.subtitle_index),
      snapshot_(match),
      new_scene_(new_scene),
      new_image_(std::move(new_image)),
      subtitle_text_(std::move(subtitle_text)) {
    if (!next_subtitle_start && model_.project()) {
        for (const Subtitle& sub : model_.project()->subtitles) {
            if (sub.start > subtitle_start &&
                (!next_subtitle_start || sub.start < *next_subtitle_start)) {
                next_subtitle_start = sub.start;
            }
        }
    }
    // A clip starting a rounding step after the subtitle is the one the subtitle opens;
    // taking the clip before would cut a sliver from its end.
    if (const Clip* covering = model_.clip_at(subtitle_start + SAME_TIME)) {
        prepare_split(*covering, subtitle_start, next_subtitle_start, min_duration);
    } else {
        prepare_gap(subtitle_start, subtitle_end, min_duration);
    }
}

Clip OverrideMatchCommand::override_piece(double start, double end) const {
    Clip piece;
    piece.scene = new_scene_;
    piece.image = new_image_;
    piece.start = start;
    piece.end = end;
    piece.subtitle = subtitle_text_;
    piece.score = 100.0;
    return piece;
}

void OverrideMatchCommand::prepare_split(const Clip& covering, double subtitle_start,
                                         std::optional<double> next_start, double min_duration) {
    mode_ = OverrideMode::Split;
    covering_ = covering;
    const double cs = covering.start;
    const double ce = covering.end;
    double a = subtitle_start;
    double b = next_start ? std::min(*next_start, ce) : ce;
    // No sliver of the old clip before the piece, none of it after, and the piece
    // itself at least the minimum long where the clip allows.
    if (a - cs < min_duration) a = cs;
    if (b - a < min_duration) b = std::min(ce, a + min_duration);
    if (ce - b < min_duration) b = ce;

    covering_new_start_ = cs;
    if (a > cs) {
        covering_new_end_ = a;
        prepared_.push_back(override_piece(a, b));
    } else {
        covering_new_end_ = b;
        covering_takes_content_ = true;
    }
    if (b < ce) {
        Clip tail = covering;
        tail.id = new_clip_id();
        tail.start = b;
        tail.end = ce;
        const Project* project = model_.project();
        auto opens_tail = [b](const Subtitle& s) { return std::abs(s.start - b) <= SAME_TIME; };
        if (project) {
            auto it =
                std::find_if(project->subtitles.begin(), project->subtitles.end(), opens_tail);
            if (it != project->subtitles.end()) tail.subtitle = it->text;
        }
        prepared_.push_back(std::move(tail));
    }
}

void OverrideMatchCommand::prepare_gap(double subtitle_start, double subtitle_end,
                                       double min_duration) {
    double end = subtitle_end;
    const std::vector<Clip>& clips = model_.clips();
    auto next = std::upper_bound(clips.begin(), clips.end(), subtitle_start,
                                 [](double t, const Clip& c) { return t < c.start; });
    if (next != clips.end()) {
        end = std::min(subtitle_end, next->start);
        if (next->start - subtitle_start >= min_duration) {
            end = std::max(end, subtitle_start + min_duration);
        }
    } else {
        end = std::max(subtitle_end, subtitle_start + min_duration);
    }
    if (end - subtitle_start >= min_duration - SLACK) {
        mode_ = OverrideMode::Insert;
        prepared_.push_back(override_piece(subtitle_start, end));
    } else {
        mode_ = OverrideMode::MatchOnly;
    }
}

MatchResult* OverrideMatchCommand::targets_or_report() {
    Project* project = model_.project();
    MatchResult* match = project ? project->match_for_subtitle(subtitle_index_) : nullptr;
    if (!still_there(*this, match != nullptr,
                     "the match of subtitle " + std::to_string(subtitle_index_)))
        return nullptr;
    if (covering_ && !clip_there(*this, model_, covering_->id)) return nullptr;
    return match;
}

void OverrideMatchCommand::redo() {
    MatchResult* match = targets_or_report();
    if (!match) return;
    match->scene_number = new_scene_;
    match->image = new_image_;
    match->matched = true;
    match->manual = true;
    if (covering_) {
        model_.set_clip_times(covering_->id, covering_new_start_, covering_new_end_, true);
        if (covering_takes_content_) {
            model_.set_clip_content(covering_->id, new_image_, new_scene_, 100.0, subtitle_text_);
        }
    }
    for (const Clip& clip : prepared_) model_.insert_clip(clip);
    model_.notify_matches_changed(subtitle_index_);
}

void OverrideMatchCommand::undo() {
    MatchResult* match = targets_or_report();
    if (!match) return;
    match->scene_number = snapshot_.scene_number;
    match->image = snapshot_.image;
    match->matched = snapshot_.matched;
    match->manual = snapshot_.manual;
    match->score = snapshot_.score;
    for (const Clip& clip : prepared_) model_.remove_clip(clip.id);
    if (covering_) {
        model_.set_clip_times(covering_->id, covering_->start, covering_->end, true);
        model_.set_clip_content(covering_->id, covering_->image, covering_->scene, covering_->score,
                                covering_->subtitle);
    }
    model_.notify_matches_changed(subtitle_index_);
}

// ---- AcceptMatchCommand

AcceptMatchCommand::AcceptMatchCommand(TimelineModel& model, const MatchResult& match, int scene,
                                       std::optional<std::string> image)
    : QUndoCommand(history_text("Accept Match")),
      model_(model),
      subtitle_index_(match.subtitle_index),
      snapshot_(match),
      scene_(scene),
      image_(std::move(image)) {}

MatchResult* AcceptMatchCommand::target() {
    Project* project = model_.project();
    MatchResult* match = project ? project->match_for_subtitle(subtitle_index_) : nullptr;
    return still_there(*this, match != nullptr,
                       "the match of subtitle " + std::to_string(subtitle_index_))
               ? match
               : nullptr;
}

void AcceptMatchCommand::redo() {
    MatchResult* match = target();
    if (!match) return;
    match->scene_number = scene_;
    match->image = image_;
    match->matched = true;
    match->manual = true;
    model_.notify_matches_changed(subtitle_index_);
}

void AcceptMatchCommand::undo() {
    MatchResult* match = target();
    if (!match) return;
    *match = snapshot_;
    model_.notify_matches_changed(subtitle_index_);
}

}  // namespace vf
