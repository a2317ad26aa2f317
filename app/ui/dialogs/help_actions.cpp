#include "ui/dialogs/help_actions.h"

#include <QIcon>
#include <QMessageBox>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "ui/qt_strings.h"
#include "utils/log.h"

namespace vf {

namespace {}  // namespace

void open_web_address(UserPrompts& prompts, QWidget* parent, const QString& url) {
    if (prompts.open_url(url)) return;
    get_logger("velnor-fenzo.ui")->warn("No browser opened {}", url.toStdString());
    prompts.show_details(
        parent, MessageKind::Information, tr_text("Web page"),
        tr_text("No web browser opened this address. Copy it into your browser:") + "\n\n" + url,
        url);
}

std::filesystem::path guide_page_for_language(const std::filesystem::path& index,
                                              const std::string& language) {
    if (language == "tr") return index;
    const std::filesystem::path page = index.parent_path() / language / index.filename();
    return first_existing_file({page}).value_or(index);
}

HelpActions::HelpActions(ResourceLocations where, std::filesystem::path home, UserPrompts& prompts,
                         PageViewer viewer)
    : where_(std::move(where)),
      home_(std::move(home)),
      prompts_(prompts),
      viewer_(std::move(viewer)) {}

void HelpActions::open_or_inform(QWidget* parent, const std::optional<std::filesystem::path>& file,
                                 const char* title, const char* missing_text) const {
    if (!file) {
        prompts_.inform(parent, tr_text(title), tr_text(missing_text));
        return;
    }
    if (viewer_) {
        viewer_(parent, *file);
        return;
    }
    if (!prompts_.open_path(QString::fromStdString(file->string())))
        get_logger("velnor-fenzo.ui")->warn("The desktop could not open {}", file->string());
}

void HelpActions::open_user_guide(QWidget* parent) const {
    auto guide = find_user_guide(where_);
    if (guide) guide = guide_page_for_language(*guide, current_language());
    open_or_inform(parent, guide, "User Guide", "The user guide is included in installed builds.");
}

void HelpActions::open_notices(QWidget* parent) const {
    open_or_inform(parent, find_notices(where_), "Third-party licenses",
                   "License notices are included in installed builds.");
}

void HelpActions::open_tutorial(QWidget* parent) const {
    open_web_address(prompts_, parent, QString::fromUtf8(TUTORIAL_URL));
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
