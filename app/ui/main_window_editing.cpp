// Editing actions that act on the project through the controller.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "preview/playback_controller.h"
#include "shell/config.h"
#include "timeline/edit_commands.h"
#include "timeline/edit_guards.h"
#include "ui/main_window.h"
#include "ui/panels/search_panel.h"
#include "ui/panels/statistics_panel.h"
#include "ui/widgets/preview_panel.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"

namespace vf {

// The controller decides whether the override applies; when it refuses, no message is shown.
// Subtitles are numbered from 1 in the message, so index 0 reads "Subtitle #1".
void MainWindow::on_override_match(int subtitle_index, int scene_number) {
    if (!controller_->override_match(subtitle_index, scene_number)) return;
    message(t(QString("Subtitle #{subtitle} overridden to Scene {scene}"))
                .replace("{subtitle}", QString::number(subtitle_index + 1))
                .replace("{scene}", QString::number(scene_number)),
            4000);
}

// The dock is shown and raised before the search field takes focus, so the field is visible even
// if the dock was closed or behind another tab.
void MainWindow::on_focus_search() {
    search_dock_->show();
    search_dock_->raise();
    search_->focus_search();
}

void MainWindow::seek(double seconds) {
    playback_->seek(seconds);
}

// Each position update moves three things together: the timeline playhead, the preview time and
// the stored view playhead.
void MainWindow::on_position(double seconds) {
    timeline_->set_playhead(seconds, playback_->is_playing());
    preview_->set_time(seconds);
    // Following the playhead is a view-state change: the project is not marked as changed.
    controller_->project().view.playhead = seconds;
}

// The 1 ms margin keeps a clip that starts exactly at the playhead from being picked again, so
// repeated presses move on. The loop returns at the first clip that qualifies, and after the last
// clip nothing happens.
void MainWindow::on_next_scene() {
    const double now = playback_->position();
    for (const Clip& clip : controller_->model().clips()) {
        if (clip.start > now + 0.001) return playback_->seek(clip.start);
    }
}

// Keeps the start of the last clip that begins more than 50 ms before the current position, and 0
// when there is none. The wider margin means a press just after a clip starts goes to the clip
// before it. For example, with clips at 0, 10 and 20 s and the position at 20.03 s, the clip at 20
// is within 50 ms, so the seek goes to 10.
void MainWindow::on_prev_scene() {
    const double now = playback_->position();
    double target = 0.0;
    for (const Clip& clip : controller_->model().clips()) {
        if (clip.start < now - 0.05) target = clip.start;
    }
    playback_->seek(target);
}

void MainWindow::on_audio_duration(double seconds) {
    Project& project = controller_->project();
    // A zero or negative duration is ignored, and so is a change of 0.5 s or less from the stored
    // audio duration.
    if (seconds <= 0.0 || std::abs(seconds - project.audio_duration) <= 0.5) return;
    project.audio_duration = seconds;
    const double duration = display_duration();
    // The timeline duration only ever grows here; audio shorter than the timeline leaves it as it
    // is.
    project.timeline.duration = std::max(project.timeline.duration, seconds);
    timeline_->set_duration(duration);
    preview_->set_duration(duration);
    playback_->set_fallback_duration(duration);
    statistics_->update_stats(controller_->compute_stats());
}

}  // namespace vf

namespace vf {

namespace {

// The widget kinds that take text: Backspace and Delete edit their text, not the timeline.
bool text_input_has_focus() {
    // The focus widget's type is checked with qobject_cast, and no focus widget at all gives
    // false.
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
           qobject_cast<QComboBox*>(focus);
}

// Builds the image file-dialog filter from IMAGE_EXTENSIONS. The extensions are sorted so the
// order is stable, and each gets "*" in front, so ".png" becomes "*.png".
QString image_filter() {
    std::vector<std::string> extensions(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end());
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const auto& extension : extensions) patterns << "*" + QString::fromStdString(extension);
    return "Images (" + patterns.join(' ') + ")";
}

}  // namespace

const Clip* MainWindow::selected_clip() const {
    const std::string& id = timeline_->canvas()->selected_id();
    // An empty selected id means that no clip is selected.
    return id.empty() ? nullptr : controller_->model().clip_by_id(id);
}

// Returns the key under which the picked file was registered in the project's images. It returns
// nullopt when the dialog is cancelled or registration gives an empty key. The timeline is handed
// the image set again so it can show the new image.
std::optional<std::string> MainWindow::choose_image() {
    const QString picked = prompts_->open_file(this, t(QString("Choose image")), image_filter());
    if (picked.isEmpty()) return std::nullopt;
    const std::string key =
        register_picked_image(controller_->project().images, picked.toStdString());
    if (key.empty()) return std::nullopt;
    timeline_->set_images(&controller_->project().images);
    return key;
}

void MainWindow::on_replace_image(const QString& clip_id) {
    const Clip* clip = controller_->model().clip_by_id(clip_id.toStdString());
    if (!clip) return;
    const std::string id = clip->id;
    const std::string old_image = clip->image;
    const auto key = choose_image();
    // Picking the image the clip already has pushes no command, so no empty step lands on the undo
    // stack.
    if (!key || *key == old_image) return;
    controller_->undo_stack().push(
        new ReplaceImageCommand(controller_->model(), id, old_image, *key));
}

void MainWindow::on_delete_clip(const QString& clip_id) {
    // An unknown id is ignored. Deletion goes through the undo stack, so it can be undone.
    if (const Clip* clip = controller_->model().clip_by_id(clip_id.toStdString()))
        controller_->undo_stack().push(new DeleteClipCommand(controller_->model(), *clip));
}

void MainWindow::on_delete_selected() {
    // While a text field has focus, Delete belongs to that field and not to the timeline.
    if (text_input_has_focus()) return;
    if (const Clip* clip = selected_clip()) on_delete_clip(QString::fromStdString(clip->id));
}

void MainWindow::on_duplicate_clip(const QString& clip_id) {
    const Clip* clip = controller_->model().clip_by_id(clip_id.toStdString());
    if (!clip) return;
    // Clips shorter than 0.1 s are refused with a message and are not duplicated.
    if (clip->duration() < 0.1) {
        message(t(QString("Clip is too short to duplicate")), 4000);
        return;
    }
    controller_->undo_stack().push(new DuplicateClipCommand(controller_->model(), *clip));
}

void MainWindow::on_duplicate_selected() {
    if (const Clip* clip = selected_clip()) on_duplicate_clip(QString::fromStdString(clip->id));
}

// Inserts an image clip at the given time. Inside a clip, split_point gives the cut at this fps;
// the new clip runs from the cut to the host's end and takes the host's scene. The command also
// gets the host's id, end and cut. In a gap, the new clip runs from seconds to the start of the
// next clip, with scene 0.
void MainWindow::on_insert_image(double seconds) {
    TimelineModel& model = controller_->model();
    const int fps = config_.fps;
    std::optional<Clip> host;
    if (const Clip* under = model.clip_at(seconds)) host = *under;
    std::optional<double> split;
    double gap_end = 0.0;
    if (host) {
        split = split_point(seconds, host->start, host->end, fps);
    } else {
        // With no later clip, the gap runs to the model's duration but at least 2 s ahead. For
        // example, at 30 s with a duration of 31 s, gap_end is max(31, 32) = 32.
        gap_end = std::max(model.duration(), seconds + 2.0);
        for (const Clip& clip : model.clips()) {
            if (clip.start > seconds) {
                gap_end = clip.start;
                break;
            }
        }
    }
    // The room check comes before the file dialog, so the user never picks an image that cannot be
    // placed.
    if (host ? !split : !gap_fits(seconds, gap_end, fps)) {
        message(t(QString("Not enough room to insert an image here")), 5000);
        return;
    }
    const auto key = choose_image();
    if (!key) return;
    Clip clip;
    clip.id = new_clip_id();
    clip.image = *key;
    const QString text = t(QString("Insert Image"));
    if (host) {
        clip.scene = host->scene;
        clip.start = *split;
        clip.end = host->end;
        controller_->undo_stack().push(
            new InsertClipCommand(model, clip, host->id, host->end, *split, text));
    } else {
        clip.scene = 0;
        clip.start = seconds;
        clip.end = gap_end;
        controller_->undo_stack().push(
            new InsertClipCommand(model, clip, std::nullopt, std::nullopt, std::nullopt, text));
    }
}

// Zooming in multiplies pixels per second by 1.5 and zooming out divides by it, so one step each
// way returns to the same scale.
void MainWindow::on_zoom_in() {
    TimelineCanvas* canvas = timeline_->canvas();
    canvas->set_zoom(canvas->pps() * 1.5);
}

void MainWindow::on_zoom_out() {
    TimelineCanvas* canvas = timeline_->canvas();
    canvas->set_zoom(canvas->pps() / 1.5);
}

void MainWindow::on_zoom_fit() {
    timeline_->canvas()->zoom_fit();
}

// A negative direction shuttles backward, a positive one forward, and zero pauses.
void MainWindow::on_shuttle(int direction) {
    if (direction < 0)
        playback_->shuttle_reverse();
    else if (direction > 0)
        playback_->shuttle_forward();
    else
        playback_->shuttle_pause();
}

}  // namespace vf
