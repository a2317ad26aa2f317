#include "ui/window/template_handler.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>

#include "capcut/draft_cloner.h"
#include "capcut/template_manager.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "shell/config.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/render_dialog.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/dialogs/validation_text.h"
#include "ui/ui_log.h"
#include "ui/user_prompts.h"
#include "ui/window/action_registry.h"

namespace vf {

namespace {}  // namespace

TemplateHandler::TemplateHandler(QMainWindow& window, TemplateManager& templates,
                                 ProjectController& controller, ConfigManager& config_manager,
                                 UserPrompts& prompts, TemplateControls controls)
    : window_(window),
      templates_(templates),
      controller_(controller),
      config_manager_(config_manager),
      prompts_(prompts),
      controls_(controls) {
    connect(controls_.template_button, &QPushButton::clicked, this,
            &TemplateHandler::on_manage_templates);
    connect(controls_.export_button, &QPushButton::clicked, this,
            &TemplateHandler::on_export_capcut);
}

void TemplateHandler::connect_actions(const ActionRegistry& actions) {
    const auto on = [&actions, this](ActionId id, void (TemplateHandler::*slot)()) {
        connect(actions.get(id), &QAction::triggered, this, slot);
    };
    on(ActionId::SelectTemplate, &TemplateHandler::on_select_template);
    on(ActionId::ManageTemplates, &TemplateHandler::on_manage_templates);
    on(ActionId::ExportCapCut, &TemplateHandler::on_export_capcut);
    on(ActionId::RenderVideo, &TemplateHandler::on_render_video);
}

void TemplateHandler::update_export_enabled() {
    const bool usable = templates_.has_valid_default();
    const bool ready = !controller_.project().timeline.clips.empty();
    controls_.export_button->setEnabled(usable && ready);
    controls_.export_action->setEnabled(usable && ready);
    const auto current = usable ? templates_.default_template(false) : std::nullopt;
    controls_.template_button->setText(current ? t(QString("Template: ")) +
                                                     QString::fromStdString(current->name)
                                               : t(QString("Choose Template")));
}

void TemplateHandler::reload_default_template() {
    if (const auto info = templates_.default_template(true)) {
        const char* status = info->status == TEMPLATE_OK ? "OK" : "INVALID";
        ui_log()->info("CapCut template reloaded: {} ({})", info->name, status);
        window_.statusBar()->showMessage(t(QString("CapCut template: ")) +
                                             QString::fromStdString(info->name) + " (" + status +
                                             ")",
                                         6000);
    }
    update_export_enabled();
}

void TemplateHandler::on_select_template() {
    const QString folder =
        prompts_.choose_folder(&window_, t(QString("Select CapCut project folder")),
                               {"template", {}, QString::fromStdString(default_drafts_dir())});
    if (folder.isEmpty()) return;
    const TemplateInfo info = templates_.add_template(folder.toStdString());
    if (info.status == TEMPLATE_OK) {
        templates_.set_default(info.path);
        window_.statusBar()->showMessage(
            t(QString("CapCut template set: ")) + QString::fromStdString(info.name), 5000);
    } else {
        show_refused_template(prompts_, &window_, info);
    }
    update_export_enabled();
}

void TemplateHandler::on_manage_templates() {
    TemplateManagerDialog dialog(templates_, prompts_, &window_);
    connect(&dialog, &TemplateManagerDialog::templateChosen, this,
            &TemplateHandler::update_export_enabled);
    dialog.exec();
    update_export_enabled();
}

void TemplateHandler::on_export_capcut() {
    const auto info = templates_.default_template(true);
    if (!info || info->status != TEMPLATE_OK) {
        prompts_.warn(
            &window_, t(QString("No valid template")),
            t(QString::fromUtf8(
                "Select a valid CapCut template first (File → Select CapCut Template).")));
        update_export_enabled();
        return;
    }
    if (!has_timeline()) return;
    const Project& project = controller_.project();
    const std::string name = project_display_name(controller_.project_path(), project.paths.story,
                                                  project.paths.images_dir, project.paths.audio);
    const std::string backups = (config_manager_.config_dir() / "template_backups").string();
    CapCutExportDialog dialog(project, name, *info, config_manager_, backups, prompts_, &window_);
    dialog.exec();
}

// Export and render both need clips; without them the user is told what to do first.
bool TemplateHandler::has_timeline() {
    if (!controller_.project().timeline.clips.empty()) return true;
    prompts_.warn(&window_, t(QString("Empty timeline")),
                  t(QString("Build the timeline before exporting.")));
    return false;
}

void TemplateHandler::on_render_video() {
    if (!has_timeline()) return;
    const Project& project = controller_.project();
    const std::string name = project_display_name(controller_.project_path(), project.paths.story,
                                                  project.paths.images_dir, project.paths.audio);
    RenderDialog dialog(project, QString::fromStdString(name), config_manager_.config(), prompts_,
                        &window_);
    dialog.exec();
    config_manager_.save();
}

}  // namespace vf
