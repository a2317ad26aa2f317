#pragma once
// The welcome window: three steps of what the program does and buttons for the first
// actions. It only runs the actions it is given and knows nothing of projects.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

class QCheckBox;

namespace vf {

class ConfigManager;

// Action key ("demo", "story", "guide", "video") -> what the button does.
using WelcomeActions = std::map<std::string, std::function<void()>>;

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeDialog(WelcomeActions actions, bool show_on_start = true,
                           QWidget* parent = nullptr);

    // The start-up box as it stands (read after the dialog has closed).
    bool show_on_start() const;

private:
    void build_layout(bool show_on_start);
    void run_action(const std::string& key);

    WelcomeActions actions_;
    QCheckBox* startup_box_ = nullptr;
};

// The window's "show the welcome" step: nothing when not forced and the configuration's
// show_welcome is off; otherwise runs the dialog modally through `run` (QDialog::exec by
// default), then stores the start-up box in show_welcome and saves the configuration.
void show_welcome(ConfigManager& config_manager, WelcomeActions actions, bool force,
                  QWidget* parent, const std::function<void(WelcomeDialog&)>& run = {});

}  // namespace vf
