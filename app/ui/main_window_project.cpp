// Project files, recovery, closing, window layout and language.
#include <QCloseEvent>
#include <QMenu>
#include <QStatusBar>

#include "controllers/project_controller.h"
#include "core/app_context.h"
#include "i18n/i18n.h"
#include "preview/playback_controller.h"
#include "ui/updates/background_checks.h"
#include "ui/main_window.h"
#include "ui/panels/console_panel.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "utils/image_cache.h"

namespace vf {

namespace {

QString project_filter() {
    return t(QString("Timeline projects (*.json)"));
}

}  // namespace

void MainWindow::on_new() {
    // Playback stops before the controller replaces the project. The status bar is then cleared
    // and the start hint refreshed for the empty project.
    if (!confirm_discard()) return;
    playback_->stop();
    controller_->new_project();
    statusBar()->clearMessage();
    update_start_hint();
}

void MainWindow::on_open() {
    if (!confirm_discard()) return;
    const QString path = prompts_->open_file(this, t(QString("Open project")), project_filter());
    // If the dialog is cancelled, nothing is opened and the current project stays loaded, even if
    // the user chose Discard.
    if (!path.isEmpty()) open_path(path);
}

// Playback stops before loading. A load that throws is reported in a critical box, and the recent
// menu, layout and status message are then left as they were.
void MainWindow::open_path(const QString& path) {
    playback_->stop();
    try {
        controller_->load(path.toStdString());
        rebuild_recent_menu();
        restore_project_window_state();
        message(t(QString("Opened: ")) + path, 4000);
    } catch (const std::exception& e) {
        show_box(MessageKind::Critical, t(QString("Open failed")),
                 QString::fromStdString(e.what()));
    }
}

void MainWindow::rebuild_recent_menu() {
    recent_menu_->clear();
    // Each recent entry gets an action that opens its path. An empty list leaves the menu
    // disabled.
    for (const std::string& entry : config_.recent_projects) {
        const QString path = QString::fromStdString(entry);
        recent_menu_->addAction(path, this, [this, path] { open_path(path); });
    }
    recent_menu_->setEnabled(!config_.recent_projects.empty());
}

// Returns true when the current project may be dropped. After Save, a save that failed or was
// cancelled leaves the project dirty, so the answer is false and the caller stops.
bool MainWindow::confirm_discard() {
    if (!controller_->dirty()) return true;
    switch (prompts_->ask_unsaved(this)) {
        case UnsavedAnswer::Save:
            on_save();
            return !controller_->dirty();
        case UnsavedAnswer::Discard:
            return true;
        case UnsavedAnswer::Cancel:
            return false;
    }
    // Reached only if ask_unsaved returns a value outside the three cases, which is then treated
    // as Cancel.
    return false;
}

void MainWindow::on_save() {
    // A project that has no path yet goes through Save As.
    if (!controller_->project_path()) return on_save_as();
    save_to(std::nullopt);
}

void MainWindow::on_save_as() {
    const QString path =
        prompts_->save_file(this, t(QString("Save project")), "timeline.json", project_filter());
    if (path.isEmpty()) return;
    // The title is updated only after a successful save, because the project's path may have
    // changed.
    if (save_to(path.toStdString())) update_title();
}

bool MainWindow::save_to(const std::optional<std::string>& path) {
    try {
        // The view state is written into the project first, so the saved file holds the current
        // playhead, zoom, scroll and dock layout.
        capture_view_state();
        const std::string written = controller_->save(path);
        message(t(QString("Saved: ")) + QString::fromStdString(written), 4000);
        rebuild_recent_menu();
        return true;
    } catch (const std::exception& e) {
        show_box(MessageKind::Critical, t(QString("Save failed")),
                 QString::fromStdString(e.what()));
        return false;
    }
}

void MainWindow::capture_view_state() {
    ViewState& view = controller_->project().view;
    view.playhead = playback_->position();
    view.zoom = timeline_->canvas()->pps();
    view.scroll = timeline_->canvas()->offset();
    // The dock layout from saveState is stored as base64 text inside the project.
    view.window_state = saveState().toBase64().toStdString();
}

void MainWindow::restore_window_state() {
    // Settings that are missing, or that are not byte arrays, are skipped, so the window keeps its
    // default geometry and layout.
    const QVariant geometry = settings_.value("geometry");
    if (geometry.typeId() == QMetaType::QByteArray) restoreGeometry(geometry.toByteArray());
    const QVariant state = settings_.value("windowState");
    if (state.typeId() == QMetaType::QByteArray) restoreState(state.toByteArray());
}

void MainWindow::restore_project_window_state() {
    const std::string& state = controller_->project().view.window_state;
    // An empty stored layout leaves the current dock arrangement in place.
    if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void MainWindow::check_recovery() {
    // With a pending recovery path, the user is asked. Yes opens that path, and No clears the
    // autosave lock.
    const auto pending = controller_->autosave().pending_recovery();
    if (!pending) return;
    const QString text =
        t(QString(RECOVER_SESSION_QUESTION)) + "\n" + QString::fromStdString(*pending);
    if (prompts_->ask_yes_no(this, t(QString("Recover project")), text))
        open_path(QString::fromStdString(*pending));
    else
        controller_->autosave().clear_lock();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A download is abandoned even when the close is then refused.
    if (checks_) checks_->shutdown();
    // Refusing leaves the window open and everything running, except the background checks that
    // were already shut down.
    if (!confirm_discard()) {
        event->ignore();
        return;
    }
    // The shutdown steps run in order. Playback stops. The build gets up to WAIT_BUILD_MS, and
    // waveform loaders and the image cache get up to WAIT_WAVEFORM_MS each. Autosave stops before
    // its lock is cleared. Settings and config are saved before the console is detached.
    playback_->stop();
    controller_->shutdown(WAIT_BUILD_MS);
    wait_waveform_loaders(WAIT_WAVEFORM_MS);
    image_cache_->shutdown(WAIT_WAVEFORM_MS);
    controller_->autosave().stop();
    controller_->autosave().clear_lock();
    settings_.setValue("geometry", saveGeometry());
    settings_.setValue("windowState", saveState());
    context_.config_manager->save();
    console_->detach();
    event->accept();
}

void MainWindow::show_config_problem() {
    const std::string& problem = context_.config_manager->load_problem();
    // A warning appears only when the config manager reported a load problem.
    if (problem.empty()) return;
    show_box(MessageKind::Warning, t(QString("Settings")), QString::fromStdString(problem));
}

void MainWindow::on_language_changed(const QString& code) {
    // Choosing the current language does nothing. A new code is saved at once but takes effect
    // only after a restart, so nothing is retranslated now.
    if (code.toStdString() == config_.language) return;
    config_.language = code.toStdString();
    context_.config_manager->save();
    show_box(MessageKind::Information, t(QString("Language")),
             t(QString("Restart the application to apply the language change.")));
}

}  // namespace vf
