#include "ui/dialogs/help_actions.h"

#include <QIcon>
#include <QMessageBox>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "utils/log.h"

namespace vf {

namespace {

QString tr_text(const char* english) {
    return t(QString::fromUtf8(english));
}

}  // namespace

HelpActions::HelpActions(ResourceLocations where, std::filesystem::path home, UserPrompts& prompts)
    : where_(std::move(where)), home_(std::move(home)), prompts_(prompts) {}

void HelpActions::open_or_inform(QWidget* parent, const std::optional<std::filesystem::path>& file,
                                 const char* title, const char* missing_text) const {
    if (!file) {
        prompts_.inform(parent, tr_text(title), tr_text(missing_text));
        return;
    }
    if (!prompts_.open_path(QString::fromStdString(file->string())))
        get_logger("velnor-fenzo.ui")->warn("The desktop could not open {}", file->string());
}

void HelpActions::open_user_guide(QWidget* parent) const {
    open_or_inform(parent, find_user_guide(where_), "User Guide",
                   "The user guide is included in installed builds.");
}

void HelpActions::open_notices(QWidget* parent) const {
    open_or_inform(parent, find_notices(where_), "Third-party licenses",
                   "License notices are included in installed builds.");
}

void HelpActions::open_tutorial(QWidget*) const {
    if (!prompts_.open_url(QString::fromUtf8(TUTORIAL_URL)))
        get_logger("velnor-fenzo.ui")->warn("The desktop could not open {}", TUTORIAL_URL);
}

void HelpActions::show_about(QWidget* parent, const QIcon* icon) const {
    QMessageBox box(parent);
    box.setWindowTitle(tr_text("About {app}").replace("{app}", QString::fromUtf8(APP_NAME)));
    if (icon && !icon->isNull()) box.setIconPixmap(icon->pixmap(72, 72));
    box.setTextFormat(Qt::RichText);
    box.setText(QString::fromStdString(about_html()));
    box.exec();
}

std::optional<std::vector<SampleInput>> HelpActions::prepare_sample(QWidget* parent) const {
    const QString title = tr_text("Open sample project");
    const auto sample = find_sample_project(where_);
    if (!sample) {
        prompts_.inform(parent, title,
                        tr_text("The sample project is not included in this build."));
        return std::nullopt;
    }
    const SampleCopyResult copy = prepare_sample_project(*sample, sample_target_dir(home_));
    if (!copy.ok()) {
        prompts_.warn(parent, title, QString::fromStdString(copy.error));
        return std::nullopt;
    }
    return sample_inputs(copy.folder);
}

}  // namespace vf
