#include "ui/panels/explorer_panel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTabWidget>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "models/project.h"
#include "models/statistics.h"
#include "shell/start_folders.h"

namespace vf {

namespace {

std::optional<QString> optional_path(const std::optional<std::string>& path) {
    if (!path || path->empty()) return std::nullopt;
    return QString::fromStdString(*path);
}

QString counted(size_t count, const char* word) {
    return count ? QString::number(count) + " " + t(QString(word)) : QString();
}

void fill(QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const auto& name : names) list->addItem(QString::fromStdString(name));
}

}  // namespace

ExplorerPanel::ExplorerPanel(UserPrompts& prompts, QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    // The text is shared with menus, where "&&" stands for one ampersand; a label shows it as is.
    auto* hint = new QLabel(
        t(QString("Drag && drop project files anywhere below")).replace("&&", "&"), this);
    hint->setStyleSheet("color: #8a8d99;");
    hint->setWordWrap(true);
    layout->addWidget(hint);

    const std::array<std::pair<InputKind, const char*>, 4> kinds = {{
        {KIND_STORY, "Story (story.txt)"},
        {KIND_SUBTITLE, "Subtitles (subtitle.srt)"},
        {KIND_AUDIO, "Narration (voice.mp3)"},
        {KIND_IMAGES, "Visuals folder (Images / Videos)"},
    }};
    for (size_t i = 0; i < kinds.size(); ++i) {
        slots_[i] = new FileSlot(kinds[i].first, t(QString(kinds[i].second)), prompts, this);
        connect(slots_[i], &FileSlot::fileSelected, this, &ExplorerPanel::fileSelected);
        layout->addWidget(slots_[i]);
    }

    tabs_ = new QTabWidget(this);
    missing_ = new QListWidget(tabs_);
    unused_ = new QListWidget(tabs_);
    tabs_->addTab(missing_, t(QString("Missing")) + " (0)");
    tabs_->addTab(unused_, t(QString("Unused")) + " (0)");
    layout->addWidget(tabs_, 1);
}

FileSlot* ExplorerPanel::slot(InputKind kind) const {
    for (auto* s : slots_)
        if (s->kind() == kind) return s;
    return nullptr;
}

void ExplorerPanel::update_from_project(const Project& project, const Statistics& stats) {
    const ProjectPaths& paths = project.paths;
    slot(KIND_STORY)
        ->set_path(optional_path(paths.story), counted(project.scenes.size(), "scenes"));
    slot(KIND_SUBTITLE)
        ->set_path(optional_path(paths.subtitle), counted(project.subtitles.size(), "blocks"));
    slot(KIND_AUDIO)->set_path(optional_path(paths.audio));
    slot(KIND_IMAGES)
        ->set_path(optional_path(paths.images_dir), counted(project.images.size(), "images"));
    const QStringList places = project_places(project);
    for (FileSlot* input : slots_) input->set_project_places(places);
    fill(missing_, stats.missing_image_names);
    fill(unused_, stats.unused_image_names);
    tabs_->setTabText(0, t(QString("Missing")) + QString(" (%1)").arg(stats.images_missing));
    tabs_->setTabText(1, t(QString("Unused")) + QString(" (%1)").arg(stats.images_unused));
}

void ExplorerPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ExplorerPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ExplorerPanel::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (auto kind = classify_path(path.toStdString()))
            emit fileSelected(QString::fromUtf8(input_kind_name(*kind).data()), path);
    }
    event->acceptProposedAction();
}

}  // namespace vf
