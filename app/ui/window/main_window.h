#pragma once
// The program's only top-level window. It owns the project controller and the media
// services, lays out the centre and the five docks, makes the actions, menus and bars,
// creates the handlers that carry out the user's commands and wires every part's signals
// to them.
#include <QMainWindow>
#include <QSettings>
#include <memory>

#include "models/statistics.h"
#include "ui/user_prompts.h"
#include "ui/window/window_bars.h"

class QDockWidget;
class QSplitter;

namespace vf {

struct AppContext;
struct AppConfig;
class ActionRegistry;
class BackgroundChecks;
class BuildHandler;
class CallbackThumbnailSource;
class ConsolePanel;
class EditingHandler;
class ExplorerPanel;
class HelpHandler;
class ImageCache;
class InspectorPanel;
class PlaybackController;
class PreviewPanel;
class ProjectController;
class ProjectHandler;
class ReviewHandler;
class SearchPanel;
class StatisticsPanel;
class TemplateHandler;
class TemplateManager;
class TimelinePanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int WAIT_BUILD_MS = 5000;
    // The window's size on a screen that has room for it; a smaller screen gets all of
    // its available area instead.
    static constexpr int PREFERRED_WIDTH = 1440;
    static constexpr int PREFERRED_HEIGHT = 900;
    static constexpr int SIDE_DOCK_WIDTH = 260;
    static constexpr int INSPECTOR_MIN_HEIGHT = 150;

    // Without `prompts`, Qt's own boxes and dialogs.
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr,
                        std::unique_ptr<UserPrompts> prompts = nullptr);
    ~MainWindow() override;

    // Start-up entry points. check_recovery: true when a recovered project was opened.
    bool check_recovery();
    void open_path(const QString& path);
    // The welcome dialog: at start-up when the settings ask for it, or always when forced.
    void show_welcome(bool force = false);
    // The window owns the background checks once they are handed over.
    void set_background_checks(BackgroundChecks* checks);

    // Every action of the window, by id.
    const ActionRegistry& action_registry() const { return *actions_; }
    // The seam every box, chooser and desktop call of the window goes through.
    UserPrompts& prompts() { return *prompts_; }
    ProjectController& controller() { return *controller_; }
    PlaybackController& playback() { return *playback_; }
    ImageCache& image_cache() { return *image_cache_; }
    PreviewPanel& preview() { return *preview_; }
    TimelinePanel& timeline() { return *timeline_; }
    ExplorerPanel& explorer() { return *explorer_; }
    InspectorPanel& inspector() { return *inspector_; }
    SearchPanel& search() { return *search_; }
    StatisticsPanel& statistics() { return *statistics_; }
    ConsolePanel& console() { return *console_; }
    TemplateManager& template_manager() { return *template_manager_; }
    QString waveform_label() const;
    QPushButton* build_button() const { return bars_.build_button; }
    QPushButton* cancel_build_button() const { return bars_.cancel_build_button; }
    QPushButton* export_button() const { return bars_.export_button; }
    QPushButton* template_button() const { return bars_.template_button; }
    QProgressBar* progress_bar() const { return bars_.progress; }
    QMenu* recent_menu() const { return bars_.recent_menu; }
    QLabel* review_label() const { return bars_.review_label; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction.
    void build_central_area();
    void build_docks();
    enum class DockFit { Panel, Scroll };
    QDockWidget* add_dock(const char* title, QWidget* panel, Qt::DockWidgetArea area,
                          const char* object_name, DockFit fit = DockFit::Panel);
    void fit_to_screen();
    void stack_side_docks();
    // The saved layout's settings key for the current screen's size ("1366x768").
    QString screen_key() const;
    void create_handlers();
    void restore_window_state();
    void give_timeline_context();

    // Wiring and refresh rules.
    void wire_actions();
    void wire_signals();
    void refresh_all_panels();
    void on_project_changed();
    void on_stats_changed(const Statistics& stats);
    void on_language_changed(const QString& code);
    void on_check_updates();
    void show_config_problem();

    AppContext& context_;
    AppConfig& config_;
    std::unique_ptr<UserPrompts> prompts_;
    ProjectController* controller_ = nullptr;
    PlaybackController* playback_ = nullptr;
    ImageCache* image_cache_ = nullptr;
    CallbackThumbnailSource* thumbnails_ = nullptr;
    std::unique_ptr<TemplateManager> template_manager_;
    BackgroundChecks* checks_ = nullptr;
    QSettings settings_;

    QSplitter* splitter_ = nullptr;
    PreviewPanel* preview_ = nullptr;
    TimelinePanel* timeline_ = nullptr;
    ExplorerPanel* explorer_ = nullptr;
    StatisticsPanel* statistics_ = nullptr;
    SearchPanel* search_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    ConsolePanel* console_ = nullptr;
    QDockWidget* explorer_dock_ = nullptr;
    QDockWidget* stats_dock_ = nullptr;
    QDockWidget* search_dock_ = nullptr;
    QDockWidget* inspector_dock_ = nullptr;
    QDockWidget* console_dock_ = nullptr;

    std::unique_ptr<ActionRegistry> actions_;
    WindowBars bars_;
    // Declared after everything they refer to, so they go first.
    std::unique_ptr<ProjectHandler> project_;
    std::unique_ptr<BuildHandler> build_;
    std::unique_ptr<EditingHandler> editing_;
    std::unique_ptr<ReviewHandler> review_;
    std::unique_ptr<TemplateHandler> templates_;
    std::unique_ptr<HelpHandler> help_;
};

}  // namespace vf
