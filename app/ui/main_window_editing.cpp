// Editing actions that act on the project through the controller.
#include <QDockWidget>
#include <cmath>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "preview/playback_controller.h"
#include "ui/main_window.h"
#include "ui/panels/search_panel.h"
#include "ui/panels/statistics_panel.h"
#include "ui/widgets/preview_panel.h"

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
    playback_->seek(seconds);
}

void MainWindow::on_position(double seconds) {
    preview_->set_time(seconds);
    // Following the playhead is a view-state change: the project is not marked as changed.
    controller_->project().view.playhead = seconds;
}

void MainWindow::on_next_scene() {
    const double now = playback_->position();
    for (const Clip& clip : controller_->model().clips()) {
        if (clip.start > now + 0.001) return playback_->seek(clip.start);
    }
}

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
    if (seconds <= 0.0 || std::abs(seconds - project.audio_duration) <= 0.5) return;
    project.audio_duration = seconds;
    const double duration = display_duration();
    project.timeline.duration = std::max(project.timeline.duration, seconds);
    preview_->set_duration(duration);
    playback_->set_fallback_duration(duration);
    statistics_->update_stats(controller_->compute_stats());
}

}  // namespace vf
