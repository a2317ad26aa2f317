// The default CapCut template and choosing one.
#include "capcut/template_manager.h"
#include "i18n/i18n.h"
#include "ui/main_window.h"
#include "utils/log.h"

namespace vf {

namespace {

std::shared_ptr<spdlog::logger> log() {
    return get_logger("vtl.ui");
}

}  // namespace

void MainWindow::reload_default_template() {
    if (const auto info = template_manager_->default_template(true)) {
        const char* status = info->status == TEMPLATE_OK ? "OK" : "INVALID";
        log()->info("CapCut template reloaded: {} ({})", info->name, status);
        message(t(QString("CapCut template: ")) + QString::fromStdString(info->name) + " (" +
                    status + ")",
                6000);
    }
    update_export_enabled();
}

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

}  // namespace vf
