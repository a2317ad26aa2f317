#pragma once
// The Help menu and the ways to a first project: the user guide, tutorial, About box and
// licenses, the welcome window, the sample project and the story builder.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>

class QMainWindow;

namespace vf {

class ActionRegistry;
class BuildHandler;
class ConfigManager;
class HelpActions;
class HelpViewer;
class PlaybackController;
class ProjectController;
class ProjectHandler;
class UserPrompts;

class HelpHandler : public QObject {
    Q_OBJECT
public:
    // The sample and the story builder hand their files to `build` as the project's
    // inputs; the sample first asks `project` whether unsaved changes may go.
    HelpHandler(QMainWindow& window, ConfigManager& config_manager, ProjectController& controller,
                PlaybackController& playback, ProjectHandler& project, BuildHandler& build,
                UserPrompts& prompts);
    ~HelpHandler() override;

    void connect_actions(const ActionRegistry& actions);
    void open_user_guide();
    void open_tutorial();
    void show_about();
    void open_notices();
    // At start-up when the settings ask for it, or always when forced.
    void show_welcome(bool force);
    void on_story_builder();
    void on_open_demo();

private:
    void show_page(const std::filesystem::path& page);

    QMainWindow& window_;
    std::unique_ptr<HelpActions> help_;
    ConfigManager& config_manager_;
    ProjectController& controller_;
    PlaybackController& playback_;
    ProjectHandler& project_;
    BuildHandler& build_;
    UserPrompts& prompts_;
    QPointer<HelpViewer> viewer_;
};

}  // namespace vf
