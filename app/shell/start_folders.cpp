#include "shell/start_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "models/project.h"

namespace vf {

namespace {

const QString GROUP = QStringLiteral("dialogFolders/");

}  // namespace

QString existing_folder(const QString& candidate) {
    if (candidate.trimmed().isEmpty()) return {};
    const QFileInfo info(candidate);
    if (info.isDir()) return info.absoluteFilePath();
    if (info.isFile()) return info.absolutePath();
    return {};
}

QStringList project_places(const Project& project, const std::optional<std::string>& project_file) {
    QStringList places;
    const ProjectPaths& paths = project.paths;
    for (const auto* place :
         {&project_file, &paths.story, &paths.subtitle, &paths.audio, &paths.images_dir})
        if (*place && !(*place)->empty()) places << QString::fromStdString(**place);
    return places;
}

StartFolders::StartFolders(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}
StartFolders::~StartFolders() = default;
StartFolders::StartFolders(StartFolders&&) noexcept = default;
StartFolders& StartFolders::operator=(StartFolders&&) noexcept = default;

QString StartFolders::start_for(const StartHint& hint) const {
    for (const QString& candidate : hint.candidates)
        if (const QString folder = existing_folder(candidate); !folder.isEmpty()) return folder;
    if (!hint.kind.isEmpty()) {
        QString last;
        if (const auto it = last_.find(hint.kind); it != last_.end())
            last = it->second;
        else if (store_)
            last = store_->value(GROUP + hint.kind).toString();
        if (const QString folder = existing_folder(last); !folder.isEmpty()) return folder;
    }
    if (const QString folder = existing_folder(hint.fallback); !folder.isEmpty()) return folder;
    return QDir::homePath();
}

void StartFolders::remember(const QString& kind, const QString& chosen) {
    if (kind.isEmpty() || chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // A file that does not exist yet (a save) still names its folder.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    last_[kind] = folder;
    if (store_) store_->setValue(GROUP + kind, folder);
}

}  // namespace vf
