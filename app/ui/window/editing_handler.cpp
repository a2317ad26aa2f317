#include "ui/window/editing_handler.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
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
#include "ui/panels/inspector_panel.h"
#include "ui/panels/search_panel.h"
#include "ui/panels/statistics_panel.h"
#include "ui/user_prompts.h"
#include "ui/widgets/preview_panel.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"

namespace vf {

EditingHandler::EditingHandler(QMainWindow& window, ProjectController& controller,
                               PlaybackController& playback, const AppConfig& config,
                               UserPrompts& prompts, EditingPanels panels)
    : window_(window),
      controller_(controller),
      playback_(playback),
      config_(config),
      prompts_(prompts),
      panels_(panels) {
    using E = EditingHandler;
    connect(&playback_, &PlaybackController::positionChanged, this, &E::on_position);
    connect(&playback_, &PlaybackController::durationChanged, this, &E::on_audio_duration);
    connect(&playback_, &PlaybackController::mediaError, this,
            [this](const QString& text) { message(t(QString("Audio error: ")) + text, 6000); });
    connect(&playback_, &PlaybackController::statusMessage, this,
            [this](const QString& text) { message(text, 4000); });
    PreviewPanel* preview = panels_.preview;
    connect(preview, &PreviewPanel::seekRequested, this, &E::seek);
    connect(preview, &PreviewPanel::prevSceneClicked, this, &E::on_prev_scene);
    connect(preview, &PreviewPanel::nextSceneClicked, this, &E::on_next_scene);
    TimelinePanel* timeline = panels_.timeline;
    connect(timeline, &TimelinePanel::seekRequested, this, &E::seek);
    connect(timeline, &TimelinePanel::replaceImageRequested, this, &E::on_replace_image);
    connect(timeline, &TimelinePanel::deleteRequested, this, &E::on_delete_clip);
    connect(timeline, &TimelinePanel::duplicateRequested, this, &E::on_duplicate_clip);
    connect(timeline, &TimelinePanel::insertRequested, this, &E::on_insert_image);
    connect(timeline, &TimelinePanel::shuttleRequested, this, &E::on_shuttle);
    connect(timeline, &TimelinePanel::playAroundRequested, this,
            [this](double from, double to, double) { playback_.play_around((from + to) / 2); });
    connect(panels_.search, &SearchPanel::seekRequested, this, &E::seek);
    connect(panels_.inspector, &InspectorPanel::seekRequested, this, &E::seek);
    connect(panels_.inspector, &InspectorPanel::overrideRequested, this, &E::on_override_match);
}

void EditingHandler::connect_actions(const ActionRegistry& actions) {
    const auto on = [&actions, this](ActionId id, void (EditingHandler::*slot)()) {
        connect(actions.get(id), &QAction::triggered, this, slot);
    };
    on(ActionId::Delete, &EditingHandler::on_delete_selected);
    on(ActionId::Duplicate, &EditingHandler::on_duplicate_selected);
    on(ActionId::PrevScene, &EditingHandler::on_prev_scene);
    on(ActionId::NextScene, &EditingHandler::on_next_scene);
    on(ActionId::ZoomIn, &EditingHandler::on_zoom_in);
    on(ActionId::ZoomOut, &EditingHandler::on_zoom_out);
    on(ActionId::ZoomFit, &EditingHandler::on_zoom_fit);
    on(ActionId::Find, &EditingHandler::on_focus_search);
    const auto play = [&actions, this](ActionId id, void (PlaybackController::*slot)()) {
        connect(actions.get(id), &QAction::triggered, &playback_, slot);
    };
    play(ActionId::Play, &PlaybackController::toggle);
    play(ActionId::Stop, &PlaybackController::stop);
    play(ActionId::ShuttleReverse, &PlaybackController::shuttle_reverse);
    play(ActionId::ShuttlePause, &PlaybackController::shuttle_pause);
    play(ActionId::ShuttleForward, &PlaybackController::shuttle_forward);
    play(ActionId::GoStart, &PlaybackController::go_to_start);
    play(ActionId::GoEnd, &PlaybackController::go_to_end);
}

void EditingHandler::message(const QString& text, int timeout_ms) {
    window_.statusBar()->showMessage(text, timeout_ms);
}

void EditingHandler::seek(double seconds) {
    playback_.seek(seconds);
}

double EditingHandler::display_duration() const {
    const Project& project = controller_.project();
    return std::max(controller_.model().duration(), project.audio_duration);
}

void EditingHandler::on_override_match(int subtitle_index, int scene_number) {
    if (!controller_.override_match(subtitle_index, scene_number)) return;
    message(t(QString("Subtitle #{subtitle} overridden to Scene {scene}"))
                .replace("{subtitle}", QString::number(subtitle_index + 1))
                .replace("{scene}", QString::number(scene_number)),
            4000);
}

void EditingHandler::on_focus_search() {
    panels_.search_dock->show();
    panels_.search_dock->raise();
    panels_.search->focus_search();
}

void EditingHandler::on_position(double seconds) {
    panels_.timeline->set_playhead(seconds, playback_.is_playing());
    panels_.preview->set_time(seconds);
    // Following the playhead is a view-state change: the project is not marked as changed.
    controller_.project().view.playhead = seconds;
}

void EditingHandler::on_next_scene() {
    const double now = playback_.position();
    for (const Clip& clip : controller_.model().clips()) {
        if (clip.start > now + 0.001) return playback_.seek(clip.start);
    }
}

void EditingHandler::on_prev_scene() {
    const double now = playback_.position();
    double target = 0.0;
    for (const Clip& clip : controller_.model().clips()) {
        if (clip.start < now - 0.05) target = clip.start;
    }
    playback_.seek(target);
}

void EditingHandler::on_audio_duration(double seconds) {
    Project& project = controller_.project();
    if (seconds <= 0.0 || std::abs(seconds - project.audio_duration) <= 0.5) return;
    project.audio_duration = seconds;
    const double duration = display_duration();
    project.timeline.duration = std::max(project.timeline.duration, seconds);
    panels_.timeline->set_duration(duration);
    panels_.preview->set_duration(duration);
    playback_.set_fallback_duration(duration);
    panels_.statistics->update_stats(controller_.compute_stats());
}

namespace {

// The widget kinds that take text: Backspace and Delete edit their text, not the timeline.
bool text_input_has_focus() {
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
           qobject_cast<QComboBox*>(focus);
}

QString image_filter() {
    std::vector<std::string> extensions(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end());
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const auto& extension : extensions) patterns << "*" + QString::fromStdString(extension);
    return "Images (" + patterns.join(' ') + ")";
}

}  // namespace

const Clip* EditingHandler::selected_clip() const {
    const std::string& id = panels_.timeline->canvas()->selected_id();
    return id.empty() ? nullptr : controller_.model().clip_by_id(id);
}

std::optional<std::string> EditingHandler::choose_image() {
    // The project's image folder first: that is where the replacement usually is.
    const auto& images = controller_.project().paths.images_dir;
    const QString picked = prompts_.open_file(
        &window_, t(QString("Choose image")), image_filter(),
        {"image", images ? QStringList{QString::fromStdString(*images)} : QStringList{}});
    if (picked.isEmpty()) return std::nullopt;
    const std::string key =
        register_picked_image(controller_.project().images, picked.toStdString());
    if (key.empty()) return std::nullopt;
    panels_.timeline->set_images(&controller_.project().images);
    return key;
}

void EditingHandler::on_replace_image(const QString& clip_id) {
    const Clip* clip = controller_.model().clip_by_id(clip_id.toStdString());
    if (!clip) return;
    const std::string id = clip->id;
    const std::string old_image = clip->image;
    const auto key = choose_image();
    if (!key || *key == old_image) return;
    controller_.undo_stack().push(
        new ReplaceImageCommand(controller_.model(), id, old_image, *key));
}

void EditingHandler::on_delete_clip(const QString& clip_id) {
    if (const Clip* clip = controller_.model().clip_by_id(clip_id.toStdString()))
        controller_.undo_stack().push(new DeleteClipCommand(controller_.model(), *clip));
}

void EditingHandler::on_delete_selected() {
    if (text_input_has_focus()) return;
    if (const Clip* clip = selected_clip()) on_delete_clip(QString::fromStdString(clip->id));
}

void EditingHandler::on_duplicate_clip(const QString& clip_id) {
    const Clip* clip = controller_.model().clip_by_id(clip_id.toStdString());
    if (!clip) return;
    if (clip->duration() < 0.1) {
        message(t(QString("Clip is too short to duplicate")), 4000);
        return;
    }
    controller_.undo_stack().push(new DuplicateClipCommand(controller_.model(), *clip));
}

void EditingHandler::on_duplicate_selected() {
    if (const Clip* clip = selected_clip()) on_duplicate_clip(QString::fromStdString(clip->id));
}

void EditingHandler::on_insert_image(double seconds) {
    TimelineModel& model = controller_.model();
    const int fps = config_.fps;
    std::optional<Clip> host;
    if (const Clip* under = model.clip_at(seconds)) host = *under;
    std::optional<double> split;
    double gap_end = 0.0;
    if (host) {
        split = split_point(seconds, host->start, host->end, fps);
    } else {
        gap_end = std::max(model.duration(), seconds + 2.0);
        for (const Clip& clip : model.clips()) {
            if (clip.start > seconds) {
                gap_end = clip.start;
                break;
            }
        }
    }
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
        controller_.undo_stack().push(
            new InsertClipCommand(model, clip, host->id, host->end, *split, text));
    } else {
        clip.scene = 0;
        clip.start = seconds;
        clip.end = gap_end;
        controller_.undo_stack().push(
            new InsertClipCommand(model, clip, std::nullopt, std::nullopt, std::nullopt, text));
    }
}

void EditingHandler::on_zoom_in() {
    TimelineCanvas* canvas = panels_.timeline->canvas();
    canvas->set_zoom(canvas->pps() * 1.5);
}

void EditingHandler::on_zoom_out() {
    TimelineCanvas* canvas = panels_.timeline->canvas();
    canvas->set_zoom(canvas->pps() / 1.5);
}

void EditingHandler::on_zoom_fit() {
    panels_.timeline->canvas()->zoom_fit();
}

void EditingHandler::on_shuttle(int direction) {
    if (direction < 0)
        playback_.shuttle_reverse();
    else if (direction > 0)
        playback_.shuttle_forward();
    else
        playback_.shuttle_pause();
}

}  // namespace vf
