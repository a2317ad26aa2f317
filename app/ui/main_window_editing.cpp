// Editing actions that act on the project through the controller.
#include <QDockWidget>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "ui/main_window.h"
#include "ui/panels/search_panel.h"

namespace vf {

void MainWindow::on_override_match(int subtitle_index, int scene_number) {
    if (!controller_->override_match(subtitle_index, scene_number)) return;
    message(t(QString("Subtitle #{subtitle} overridden to Scene {scene}"))
                .replace("{subtitle}", QString::number(subtitle_index + 1))
                .replace("{scene}", QString::number(scene_number)),
            4000);
}

void MainWindow::on_focus_search() {
    search_dock_->show();
    search_dock_->raise();
    search_->focus_search();
}

void MainWindow::seek(double seconds) {
    // The playhead lives in the playback controller; until it exists, the view state
    // keeps the requested time so a save remembers it.
    controller_->project().view.playhead = seconds;
}

}  // namespace vf
