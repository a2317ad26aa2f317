#pragma once
// Where a file chooser opens: where the user would look first. The field's current file or
// the project's folder when the caller knows one, else the folder last used for the same
// kind of file, else the caller's usual place for it, else the home folder (never the
// folder the program happened to start in).
#include <QSettings>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vf {

// What a chooser is for: its kind of file ("project", "image", "template"...; empty for
// nothing remembered) and the places to try first, in order. A file stands for its folder.
struct StartHint {
    StartHint() = default;
    StartHint(QString kind_, QStringList candidates_, QString fallback_ = {})
        : kind(std::move(kind_)),
          candidates(std::move(candidates_)),
          fallback(std::move(fallback_)) {}

    QString kind;
    QStringList candidates;
    // Tried after the remembered folder, before the home folder.
    QString fallback;
};

class StartFolders {
public:
    // `store` keeps the last folders between runs; without one they last for this run.
    explicit StartFolders(std::unique_ptr<QSettings> store = nullptr);
    ~StartFolders();
    StartFolders(StartFolders&&) noexcept;
    StartFolders& operator=(StartFolders&&) noexcept;

    QString start_for(const StartHint& hint) const;
    // Keeps the folder of what the user chose (a file's folder, or the folder itself).
    void remember(const QString& kind, const QString& chosen);

private:
    std::unique_ptr<QSettings> store_;
    std::map<QString, QString> last_;
};

struct Project;

// A project's own places, in the order a chooser tries them: its file, then its story,
// subtitles, narration and image folder.
QStringList project_places(const Project& project,
                           const std::optional<std::string>& project_file = std::nullopt);

// The candidate's folder when the candidate exists (a file's folder, or the folder itself).
QString existing_folder(const QString& candidate);

}  // namespace vf
