// The default CapCut template and choosing one.
#include <QFileInfo>

#include "capcut/template_manager.h"
#include "controllers/project_controller.h"
#include "core/app_context.h"
#include "i18n/i18n.h"
#include "preview/playback_controller.h"
#include "ui/updates/background_checks.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/help_actions.h"
#include "ui/dialogs/story_builder_dialog.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/dialogs/welcome_dialog.h"
#include "ui/main_window.h"
#include "utils/image_discovery.h"
#include "utils/log.h"

namespace vf {

namespace {

std::shared_ptr<spdlog::logger> log() {
    return get_logger("vtl.ui");
}

}  // namespace

void MainWindow::reload_default_template() {
    // The default template is fetched with true. When it exists, its name and OK or INVALID are
    // logged and shown. The export state is refreshed in either case.
    if (const auto info = template_manager_->default_template(true)) {
        const char* status = info->status == TEMPLATE_OK ? "OK" : "INVALID";
        log()->info("CapCut template reloaded: {} ({})", info->name, status);
        message(t(QString("CapCut template: ")) + QString::fromStdString(info->name) + " (" +
                    status + ")",
                6000);
    }
    update_export_enabled();
}

// The chosen folder is added and validated by add_template. A valid folder becomes the default.
// Otherwise at most 12 of the report's errors are listed in the warning.
void MainWindow::on_select_template() {
    const QString folder =
        prompts_->choose_folder(this, t(QString("Select CapCut project folder")));
    if (folder.isEmpty()) return;
    const TemplateInfo info = template_manager_->add_template(folder.toStdString());
    if (info.status == TEMPLATE_OK) {
        template_manager_->set_default(info.path);
        message(t(QString("CapCut template set: ")) + QString::fromStdString(info.name), 5000);
    } else {
        QStringList errors;
        for (const auto& issue : info.report.errors()) {
            if (errors.size() == 12) break;
            errors << QString::fromStdString(issue.text());
        }
        show_box(MessageKind::Warning, t(QString("Template validation failed")),
                 t(QString("This folder is not a usable CapCut template:")) + "\n\n" +
                     errors.join("\n"));
    }
    update_export_enabled();
}

void MainWindow::on_manage_templates() {
    // The dialog is modal. templateChosen refreshes the export state while it is open, and the
    // export state is refreshed again after it closes.
    TemplateManagerDialog dialog(*template_manager_, this);
    connect(&dialog, &TemplateManagerDialog::templateChosen, this,
            &MainWindow::update_export_enabled);
    dialog.exec();
    update_export_enabled();
}

void MainWindow::on_export_capcut() {
    // Export needs a valid default template and a non-empty timeline. When the template check
    // fails, the export state is refreshed too, so export reflects that failure.
    const auto info = template_manager_->default_template(true);
    if (!info || info->status != TEMPLATE_OK) {
        show_box(MessageKind::Warning, t(QString("No valid template")),
                 t(QString::fromUtf8(
                     "Select a valid CapCut template first (File → Select CapCut Template).")));
        update_export_enabled();
        return;
    }
    const Project& project = controller_->project();
    if (project.timeline.clips.empty()) {
        show_box(MessageKind::Warning, t(QString("Empty timeline")),
                 t(QString("Build the timeline before exporting.")));
        return;
    }
    // The display name is derived from the project path and the story, images and audio paths.
    const std::string name = project_display_name(controller_->project_path(), project.paths.story,
                                                  project.paths.images_dir, project.paths.audio);
    // Template backups go in "template_backups" under the config directory.
    const std::string backups =
        (context_.config_manager->config_dir() / "template_backups").string();
    CapCutExportDialog dialog(project, name, *info, *context_.config_manager, backups, this);
    dialog.exec();
}

// The dialog opens in the current story's folder, or with an empty start folder if there is no
// story. A saved story is fed in through on_file_selected, as if the user had picked it as the
// story input.
void MainWindow::on_story_builder() {
    const auto& story = controller_->project().paths.story;
    const QString start =
        story ? QFileInfo(QString::fromStdString(*story)).absolutePath() : QString();
    StoryBuilderDialog dialog(start, this);
    connect(&dialog, &StoryBuilderDialog::storySaved, this, [this](const QString& path) {
        on_file_selected(QString::fromUtf8(input_kind_name(KIND_STORY).data()), path);
    });
    dialog.exec();
}

void MainWindow::on_open_demo() {
    // The sample is prepared before the unsaved-changes prompt. If preparation returns nothing or
    // the user cancels, the current project stays as it is.
    const auto inputs = help_->prepare_sample(this);
    if (!inputs || !confirm_discard()) return;
    playback_->stop();
    controller_->new_project();
    // The sample is set up, not built: the user starts the build.
    for (const SampleInput& input : *inputs)
        on_file_selected(QString::fromStdString(input.kind),
                         QString::fromStdString(input.path.string()));
}

void MainWindow::show_welcome(bool force) {
    // Each welcome choice is keyed by name to the window action it runs, and force is passed on
    // unchanged.
    WelcomeActions actions{{"demo", [this] { on_open_demo(); }},
                           {"story", [this] { on_story_builder(); }},
                           {"guide", [this] { help_->open_user_guide(this); }},
                           {"video", [this] { help_->open_tutorial(this); }}};
    vf::show_welcome(*context_.config_manager, std::move(actions), force, this);
}

void MainWindow::set_background_checks(BackgroundChecks* checks) {
    // Reparenting to the window ties the checks' lifetime to it. The pointer must not be null,
    // since it is dereferenced without a check.
    checks_ = checks;
    checks_->setParent(this);
}

void MainWindow::on_check_updates() {
    // Nothing happens if set_background_checks was never called.
    if (checks_) checks_->start_update_check(true);
}

}  // namespace vf
