#pragma once
// The project as a file: new, open, save, save as, the recent list, the offer to recover
// an unfinished session, the question before unsaved changes are dropped, and what the
// window's title and layout keep of the project.
#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QMainWindow;
class QMenu;

namespace vf {

class ActionRegistry;
struct AppConfig;
class PlaybackController;
class ProjectController;
class TimelinePanel;
class UserPrompts;

class ProjectHandler : public QObject {
    Q_OBJECT
public:
    ProjectHandler(QMainWindow& window, ProjectController& controller, PlaybackController& playback,
                   TimelinePanel& timeline, AppConfig& config, UserPrompts& prompts,
                   QMenu& recent_menu);

    void connect_actions(const ActionRegistry& actions);
    void on_new();
    void on_open();
    void on_save();
    void on_save_as();
    void open_path(const QString& path);
    // Offers the autosave of a session that ended without closing, once at start-up.
    // True when the user took it and the recovered project is open.
    bool check_recovery();
    // True when nothing unsaved is lost: saved, discarded, or nothing to save.
    bool confirm_discard();
    void rebuild_recent_menu();
    void restore_project_window_state();
    void update_title();
    // The drop hint stands while the project is empty and gives way once anything is in it.
    void update_start_hint();

private:
    bool save_to(const std::optional<std::string>& path);
    void capture_view_state();
    void message(const QString& text, int timeout_ms = 0);

    QMainWindow& window_;
    ProjectController& controller_;
    PlaybackController& playback_;
    TimelinePanel& timeline_;
    AppConfig& config_;
    UserPrompts& prompts_;
    QMenu& recent_menu_;
};

}  // namespace vf
