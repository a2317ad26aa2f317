#pragma once
// Periodic autosave of unsaved work, per-process session locks, and the start-up search
// for a crashed session's autosave.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "storage/project_repository.h"

namespace vf {

// True when a process with that id exists (also when it belongs to another user) or the
// system will not say: a lock is taken over only when its process is surely gone.
bool pid_alive(long long pid);

class AutosaveService : public QObject {
    Q_OBJECT
public:
    using ProjectProvider = std::function<Project*()>;
    using PathProvider = std::function<std::optional<std::string>()>;
    using DirtyProvider = std::function<bool()>;

    static constexpr int MIN_INTERVAL_S = 5;

    AutosaveService(const ProjectRepository& repository, std::filesystem::path config_dir,
                    int interval_seconds = 30, QObject* parent = nullptr);

    void attach(ProjectProvider project, PathProvider path, DirtyProvider dirty);
    void start();
    void stop();
    bool is_running() const { return timer_.isActive(); }
    int interval_ms() const { return timer_.interval(); }

    // An autosave even when nothing changed (the emergency save after a crash).
    void save_now() { tick(true); }
    void write_lock(const std::string& autosave_path,
                    const std::optional<std::string>& project_path);
    void clear_lock();
    void discard_autosave(const std::optional<std::string>& project_path);
    std::optional<std::string> pending_recovery();

    std::filesystem::path lock_path() const;
    std::filesystem::path recovery_path() const;

signals:
    void saved(const QString& path);
    void failed(const QString& message);

private:
    void tick(bool force);

    const ProjectRepository& repository_;
    std::filesystem::path config_dir_;
    QTimer timer_;
    ProjectProvider project_;
    PathProvider path_;
    DirtyProvider dirty_;
    std::optional<std::filesystem::path> offered_lock_;
};

}  // namespace vf
