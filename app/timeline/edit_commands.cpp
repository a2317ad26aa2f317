#include "timeline/edit_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/i18n.h"

namespace vf {

namespace {

QString history_text(const char* english) {
    return QString::fromStdString(t(english));
}

QString or_default(const QString& given, const char* fallback) {
    return given.isEmpty() ? QString::fromUtf8(fallback) : given;
}

// Tolerances of the override decisions: a subtitle start "at" a cut, and the slack
// that keeps a gap of exactly one minimum piece from being refused by rounding.
constexpr double SAME_TIME = 1e-6;
constexpr double SLACK = 1e-9;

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
    model_.set_clip_times(clip_id_, new_start_, new_end_);
}

void SetClipTimesCommand::undo() {
    model_.set_clip_times(clip_id_, old_start_, old_end_);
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
    model_.set_clip_content(clip_id_, new_image_);
}

void ReplaceImageCommand::undo() {
    model_.set_clip_content(clip_id_, old_image_);
}

// ---- DeleteClipCommand

DeleteClipCommand::DeleteClipCommand(TimelineModel& model, const Clip& clip)
    : QUndoCommand(history_text("Delete Clip")), model_(model), clip_(clip) {}

void DeleteClipCommand::redo() {
    model_.remove_clip(clip_.id);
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
    const Clip* clip = model_.clip_by_id(clip_id_);
    if (!clip) return;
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

OverrideMatchCommand::OverrideMatchCommand(TimelineModel& model, MatchResult& match, int new_scene,
                                           std::string new_image, double subtitle_start,
                                           double subtitle_end, std::string subtitle_text,
                                           std::optional<double> next_subtitle_start,
                                           double min_duration)
    : QUndoCommand(history_text("Override Match")),
      model_(model),
      match_(match),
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
    if (const Clip* covering = model_.clip_at(subtitle_start)) {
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
    mode_ = Mode::Split;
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
        mode_ = Mode::Insert;
        prepared_.push_back(override_piece(subtitle_start, end));
    } else {
        mode_ = Mode::MatchOnly;
    }
}

std::string OverrideMatchCommand::mode() const {
    switch (mode_) {
        case Mode::Split:
            return "split";
        case Mode::Insert:
            return "insert";
        case Mode::MatchOnly:
            break;
    }
    return "match_only";
}

void OverrideMatchCommand::redo() {
    match_.scene_number = new_scene_;
    match_.image = new_image_;
    match_.matched = true;
    match_.manual = true;
    if (covering_) {
        model_.set_clip_times(covering_->id, covering_new_start_, covering_new_end_, true);
        if (covering_takes_content_) {
            model_.set_clip_content(covering_->id, new_image_, new_scene_, 100.0, subtitle_text_);
        }
    }
    for (const Clip& clip : prepared_) model_.insert_clip(clip);
    model_.notify_matches_changed();
}

void OverrideMatchCommand::undo() {
    match_.scene_number = snapshot_.scene_number;
    match_.image = snapshot_.image;
    match_.matched = snapshot_.matched;
    match_.manual = snapshot_.manual;
    match_.score = snapshot_.score;
    for (const Clip& clip : prepared_) model_.remove_clip(clip.id);
    if (covering_) {
        model_.set_clip_times(covering_->id, covering_->start, covering_->end, true);
        model_.set_clip_content(covering_->id, covering_->image, covering_->scene, covering_->score,
                                covering_->subtitle);
    }
    model_.notify_matches_changed();
}

}  // namespace vf
