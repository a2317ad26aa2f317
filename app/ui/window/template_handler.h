#pragma once
// The CapCut side of the window: the default template, choosing and managing templates,
// the template button's text, and the export, usable once a valid template and a built
// timeline are both there.
#include <QObject>

class QAction;
class QMainWindow;
class QPushButton;

namespace vf {

class ActionRegistry;
class ConfigManager;
class ProjectController;
class TemplateManager;
class UserPrompts;

// The window's controls that show the template and start the export.
struct TemplateControls {
    QPushButton* template_button = nullptr;
    QPushButton* export_button = nullptr;
    QAction* export_action = nullptr;
};

class TemplateHandler : public QObject {
    Q_OBJECT
public:
    TemplateHandler(QMainWindow& window, TemplateManager& templates, ProjectController& controller,
                    ConfigManager& config_manager, UserPrompts& prompts, TemplateControls controls);

    void connect_actions(const ActionRegistry& actions);
    // Validates the default template again and says how it stands.
    void reload_default_template();
    void update_export_enabled();
    void on_select_template();
    void on_manage_templates();
    void on_export_capcut();
    // The timeline as an MP4 video, without CapCut.
    void on_render_video();

private:
    bool has_timeline();

    QMainWindow& window_;
    TemplateManager& templates_;
    ProjectController& controller_;
    ConfigManager& config_manager_;
    UserPrompts& prompts_;
    TemplateControls controls_;
};

}  // namespace vf
