/*
 * Carries out the project-level commands: new, open, save and save-as, the recent-files menu, the
 * window title, the start hint in the status bar and recovery of an autosaved session. New and
 * Open first ask confirm_discard, which may itself save. Every save goes through save_to, which
 * first copies the playhead, zoom, scroll and dock layout into the project's view so they are
 * written with it; loading puts that dock layout back. Both loading and saving rebuild the recent
 * menu from config_, and failures of either are caught and shown as critical messages instead of
 * leaving the handler.
 */
#include "ui/window/project_handler.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "preview/playback_controller.h"
#include "shell/app_info.h"
#include "shell/config.h"
#include "shell/start_folders.h"
#include "ui/user_prompts.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"

namespace vf {

namespace {

QString project_filter() {
    // Translated on each call, so it follows t's current language.
    return t(QString("Timeline projects (*.json)"));
}

}  // namespace

ProjectHandler::ProjectHandler(QMainWindow& window, ProjectController& controller,
                               PlaybackController& playback, TimelinePanel& timeline,
                               AppConfig& config, UserPrompts& prompts, QMenu& recent_menu)
    : window_(window),
      controller_(controller),
      playback_(playback),
      timeline_(timeline),
      config_(config),
      prompts_(prompts),
      recent_menu_(recent_menu) {
    // The title follows the dirty flag, so the asterisk comes and goes with unsaved changes; an
    // autosave is reported in the status bar for 3 seconds.
    connect(&controller_, &ProjectController::dirtyChanged, this, &ProjectHandler::update_title);
    connect(&controller_.autosave(), &AutosaveService::saved, this,
            [this](const QString& path) { message(t(QString("Auto-saved: ")) + path, 3000); });
}

void ProjectHandler::connect_actions(const ActionRegistry& actions) {
    const auto on = [&actions, this](ActionId id, void (ProjectHandler::*slot)()) {
        connect(actions.get(id), &QAction::triggered, this, slot);
    };
    on(ActionId::New, &ProjectHandler::on_new);
    on(ActionId::Open, &ProjectHandler::on_open);
    on(ActionId::Save, &ProjectHandler::on_save);
    on(ActionId::SaveAs, &ProjectHandler::on_save_as);
}

void ProjectHandler::message(const QString& text, int timeout_ms) {
    window_.statusBar()->showMessage(text, timeout_ms);
}

void ProjectHandler::update_title() {
    const auto& path = controller_.project_path();
    // For example a project at /work/a.json with unsaved changes gets the title "a.json*" followed
    // by the app and publisher; without a path the name is the translated "Untitled".
    QString name =
        path ? QFileInfo(QString::fromStdString(*path)).fileName() : t(QString("Untitled"));
    if (controller_.dirty()) name += "*";
    window_.setWindowTitle(name + QString::fromUtf8(" \u2014 ") + APP_NAME +
                           QString::fromUtf8(" \u00b7 ") + PUBLISHER);
}

void ProjectHandler::update_start_hint() {
    const QString hint = t(QString("Drop story.txt, subtitle.srt, voice.mp3 and images to begin"));
    const Project& project = controller_.project();
    const ProjectPaths& paths = project.paths;
    // Empty means no input path of any kind is set and the timeline holds no clips.
    const bool empty = !paths.story && !paths.subtitle && !paths.audio && !paths.images_dir &&
                       project.timeline.clips.empty();
    const QString shown = window_.statusBar()->currentMessage();
    // The hint is written only into an empty status bar, so it never covers another message, and
    // cleared only while it is the message shown.
    if (empty && shown.isEmpty())
        message(hint);
    else if (!empty && shown == hint)
        window_.statusBar()->clearMessage();
}

void ProjectHandler::on_new() {
    if (!confirm_discard()) return;
    playback_.stop();
    controller_.new_project();
    // Cleared first so that update_start_hint, which writes only into an empty bar, shows the hint
    // for the fresh project.
    window_.statusBar()->clearMessage();
    update_start_hint();
}

void ProjectHandler::on_open() {
    if (!confirm_discard()) return;
    const QString path = prompts_.open_file(
        &window_, t(QString("Open project")), project_filter(),
        {"project", project_places(controller_.project(), controller_.project_path())});
    // An empty path means the chooser was cancelled, and nothing is loaded.
    if (!path.isEmpty()) open_path(path);
}

// Asks nothing about unsaved changes; on_open asks before calling it.
void ProjectHandler::open_path(const QString& path) {
    playback_.stop();
    try {
        // If load throws, the recent menu, layout and message are skipped and only the error text
        // is shown.
        controller_.load(path.toStdString());
        rebuild_recent_menu();
        restore_project_window_state();
        message(t(QString("Opened: ")) + path, 4000);
    } catch (const std::exception& e) {
        prompts_.show_message(&window_, MessageKind::Critical, t(QString("Open failed")),
                              QString::fromStdString(e.what()));
    }
}

void ProjectHandler::rebuild_recent_menu() {
    recent_menu_.clear();
    for (const std::string& entry : config_.recent_projects) {
        const QString path = QString::fromStdString(entry);
        // Each action captures its path by value, so it still has it after the loop; clear() above
        // has already removed the previous actions.
        recent_menu_.addAction(path, this, [this, path] { open_path(path); });
    }
    // An empty recent list leaves the menu disabled rather than opening onto nothing.
    recent_menu_.setEnabled(!config_.recent_projects.empty());
}

bool ProjectHandler::confirm_discard() {
    if (!controller_.dirty()) return true;
    switch (prompts_.ask_unsaved(&window_)) {
        case UnsavedAnswer::Save:
            on_save();
            // The save can fail or the save-as chooser can be cancelled; reading dirty() again
            // makes either case refuse the discard.
            return !controller_.dirty();
        case UnsavedAnswer::Discard:
            return true;
        case UnsavedAnswer::Cancel:
            return false;
    }
    // Reached only for an answer outside the three cases, which then counts as cancel.
    return false;
}

void ProjectHandler::on_save() {
    // A project never saved has no path, so Save becomes Save As.
    if (!controller_.project_path()) return on_save_as();
    save_to(std::nullopt);
}

void ProjectHandler::on_save_as() {
    const QString path = prompts_.save_file(
        &window_, t(QString("Save project")), "timeline.json", project_filter(),
        {"project", project_places(controller_.project(), controller_.project_path())});
    if (path.isEmpty()) return;
    // Save As can change the file name shown, so the title is refreshed, but only after a write
    // that succeeded.
    if (save_to(path.toStdString())) update_title();
}

// nullopt asks the controller to save to the project's current path; the path actually written
// comes back from save and is shown.
bool ProjectHandler::save_to(const std::optional<std::string>& path) {
    try {
        // Inside the try so the view is stored in the project before save writes it, and any
        // failure reaches the same message.
        capture_view_state();
        const std::string written = controller_.save(path);
        message(t(QString("Saved: ")) + QString::fromStdString(written), 4000);
        rebuild_recent_menu();
        return true;
    } catch (const std::exception& e) {
        prompts_.show_message(&window_, MessageKind::Critical, t(QString("Save failed")),
                              QString::fromStdString(e.what()));
        return false;
    }
}

void ProjectHandler::capture_view_state() {
    ViewState& view = controller_.project().view;
    view.playhead = playback_.position();
    view.zoom = timeline_.canvas()->pps();
    view.scroll = timeline_.canvas()->offset();
    // The dock layout is kept as base64 text, which restore_project_window_state decodes again
    // with fromBase64.
    view.window_state = window_.saveState().toBase64().toStdString();
}

void ProjectHandler::restore_project_window_state() {
    const std::string& state = controller_.project().view.window_state;
    // An empty state means no layout was saved with the project, and the window keeps the one it
    // has.
    if (!state.empty())
        window_.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

bool ProjectHandler::check_recovery() {
    const auto pending = controller_.autosave().pending_recovery();
    // Without a pending recovery nothing is asked. Yes opens the recovered file and returns true;
    // No clears the autosave lock and returns false.
    if (!pending) return false;
    const QString text =
        t(QString(RECOVER_SESSION_QUESTION)) + "\n" + QString::fromStdString(*pending);
    if (prompts_.ask_yes_no(&window_, t(QString("Recover project")), text)) {
        open_path(QString::fromStdString(*pending));
        return true;
    }
    controller_.autosave().clear_lock();
    return false;
}

}  // namespace vf
