/*
 * Declares the main window, whose constructor creates all panels, services and actions, so the
 * reference accessors are usable as soon as it returns. Most members are raw pointers to QObjects
 * parented to the window or its widgets, which Qt deletes; only the template manager, help actions
 * and prompts, which are not Qt-parented here, are held by unique_ptr. The public act_* pointers
 * stay null until the construction methods fill them, so menus, toolbar and tests must read them
 * after construction. Private methods are grouped by workflow, and all of them share the
 * controller, playback and panel pointers declared at the bottom.
 */
#pragma once
// The program's only top-level window. It owns the project controller and the media
// services, lays out the centre and the five docks, defines the actions, and wires the
// signals of every part; the workflows behind the actions live in the main_window_*.cpp
// files beside this one.
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "controllers/build_result.h"
#include "models/statistics.h"
#include "ui/user_prompts.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace vf {

struct AppContext;
struct AppConfig;
struct Project;
struct WaveformResult;
class BackgroundChecks;
class ConsolePanel;
class HelpActions;
class ImageCache;
class PlaybackController;
class PreviewPanel;
class TimelinePanel;
class CallbackThumbnailSource;
struct Clip;
class ExplorerPanel;
class InspectorPanel;
class SearchPanel;
class StatisticsPanel;
class ProjectController;
class TemplateManager;
class WaveformLoader;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Millisecond limits for waiting on background work; WAIT_WAVEFORM_MS is the default timeout
    // of wait_waveform_loaders.
    static constexpr int WAIT_BUILD_MS = 5000;
    static constexpr int WAIT_WAVEFORM_MS = 3000;

    // A null prompts argument makes the window fall back to DialogPrompts.
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr,
                        std::unique_ptr<UserPrompts> prompts = nullptr);
    // Sets the runner-up cancel flag, if one exists, before the members are destroyed.
    ~MainWindow() override;

    // Start-up entry points.
    void check_recovery();
    void open_path(const QString& path);
    // The welcome dialog: at start-up when the settings ask for it, or always when forced.
    void show_welcome(bool force = false);
    // The window owns the background checks once they are handed over.
    void set_background_checks(BackgroundChecks* checks);

    // These dereference pointers set in the constructor; the objects are owned by the window or
    // its widgets, so the references live only as long as the window.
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
    // Returns a copy of the label text kept by set_waveform_label.
    QString waveform_label() const { return waveform_label_; }
    // The toolbar's own buttons, created by build_toolbar during construction; callers must not
    // delete them.
    QPushButton* build_button() const { return build_button_; }
    QPushButton* cancel_build_button() const { return cancel_build_button_; }
    QPushButton* export_button() const { return export_button_; }
    QPushButton* template_button() const { return template_button_; }
    QProgressBar* progress_bar() const { return progress_; }
    // The submenu created by build_menus and filled by rebuild_recent_menu.
    QMenu* recent_menu() const { return recent_menu_; }

    // Build texts arrive formed; a known prefix is translated and the rest kept.
    static QString translate_build_message(const QString& text);

    // Every action by its member name, for menus, tests and the shortcut table.
    QAction* act_new = nullptr;
    QAction* act_open = nullptr;
    QAction* act_save = nullptr;
    QAction* act_save_as = nullptr;
    QAction* act_quit = nullptr;
    QAction* act_undo = nullptr;
    QAction* act_redo = nullptr;
    QAction* act_delete = nullptr;
    QAction* act_duplicate = nullptr;
    QAction* act_play = nullptr;
    QAction* act_stop = nullptr;
    QAction* act_prev_scene = nullptr;
    QAction* act_next_scene = nullptr;
    QAction* act_zoom_in = nullptr;
    QAction* act_zoom_out = nullptr;
    QAction* act_zoom_fit = nullptr;
    QAction* act_find = nullptr;
    QAction* act_cancel_build = nullptr;
    QAction* act_select_template = nullptr;
    QAction* act_manage_templates = nullptr;
    QAction* act_export_capcut = nullptr;
    // Filled in by build_menus, not build_actions; the menu creates and owns it, so it is not
    // among the actions registered on the window.
    QAction* act_story_builder = nullptr;
    // This and the following Help actions are made in build_menus after build_actions has
    // registered its actions on the window, so they are reached through the Help menu.
    QAction* act_guide = nullptr;
    QAction* act_tutorial = nullptr;
    QAction* act_welcome = nullptr;
    QAction* act_about = nullptr;
    QAction* act_check_updates = nullptr;
    QAction* act_demo = nullptr;
    QAction* act_licenses = nullptr;
    QAction* act_shuttle_reverse = nullptr;
    QAction* act_shuttle_pause = nullptr;
    QAction* act_shuttle_forward = nullptr;
    QAction* act_go_start = nullptr;
    QAction* act_go_end = nullptr;
    // Checkable actions in one exclusive group; each holds its language code in its data.
    QAction* act_lang_tr = nullptr;
    QAction* act_lang_en = nullptr;
    QAction* act_next_review = nullptr;
    QAction* act_prev_review = nullptr;
    QAction* act_play_review = nullptr;
    QAction* act_accept_match = nullptr;
    // The review label pointer, which this window holds in review_label_.
    QLabel* review_label() const { return review_label_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction (main_window.cpp, main_window_actions.cpp).
    void build_central_area();
    void build_docks();
    // Creates a dock owned by the window around panel, with a translated title and an object name
    // for saved state.
    QDockWidget* add_dock(const char* title, QWidget* panel, Qt::DockWidgetArea area,
                          const char* object_name);
    void build_actions();
    void build_menus();
    void build_toolbar();
    void build_status_bar();
    void wire_signals();
    // A null slot leaves triggered unconnected so the caller can connect it to another object.
    QAction* make_action(const char* text, const QList<QKeySequence>& shortcuts,
                         void (MainWindow::*slot)());

    // Refresh rules.
    void refresh_all_panels();
    void update_start_hint();
    void on_project_changed();
    void on_stats_changed(const Statistics& stats);
    void update_export_enabled();
    void update_title();

    // Project files (main_window_project.cpp).
    void on_new();
    void on_open();
    void on_save();
    void on_save_as();
    bool save_to(const std::optional<std::string>& path);
    bool confirm_discard();
    void rebuild_recent_menu();
    void capture_view_state();
    void restore_window_state();
    void restore_project_window_state();
    void on_language_changed(const QString& code);
    void show_config_problem();

    // Build, inputs and narration (main_window_build.cpp).
    void on_build();
    void on_cancel_build();
    void on_build_started();
    void on_build_progress(const QString& text, int percent);
    void on_build_finished(const BuildResult& result);
    void on_build_failed(const QString& text);
    void on_build_cancelled();
    void set_building(bool building);
    void on_file_selected(const QString& kind, const QString& path);
    void start_waveform();
    void stop_waveform_loader();
    void wait_waveform_loaders(int timeout_ms = WAIT_WAVEFORM_MS);
    void on_waveform_loaded(const WaveformResult& result, int generation, const QString& name);
    void on_waveform_finished(WaveformLoader* loader);
    void set_waveform_label(const QString& label);

    // Editing actions (main_window_editing.cpp).
    void on_override_match(int subtitle_index, int scene_number);
    void on_position(double seconds);
    void on_next_scene();
    void on_prev_scene();
    void on_audio_duration(double seconds);
    void give_timeline_context();
    const Clip* selected_clip() const;
    std::optional<std::string> choose_image();
    void on_replace_image(const QString& clip_id);
    void on_delete_clip(const QString& clip_id);
    void on_delete_selected();
    void on_duplicate_clip(const QString& clip_id);
    void on_duplicate_selected();
    void on_insert_image(double seconds);
    void on_zoom_in();
    void on_zoom_out();
    void on_zoom_fit();
    void on_shuttle(int direction);
    double display_duration() const;
    void on_focus_search();
    void seek(double seconds);

    // The review of doubtful cuts (main_window_review.cpp).
    void build_review_actions();
    void on_next_review();
    void on_prev_review();
    void step_review(bool forward);
    void go_to_review(size_t row);
    void on_play_review();
    void on_accept_current();
    void on_accept_match(int subtitle_index);
    void on_review_changed(int count);
    void find_close_runner_ups();

    // Templates (main_window_templates.cpp).
    void reload_default_template();
    void on_select_template();
    void on_manage_templates();
    void on_export_capcut();
    void on_story_builder();
    void on_open_demo();
    void on_check_updates();

    // The default timeout of 0 keeps the message until it is replaced or cleared.
    void message(const QString& text, int timeout_ms = 0);
    void show_box(MessageKind kind, const QString& title, const QString& text);

    // References: the AppContext must outlive the window, and config_ is bound once to
    // context.config() at construction.
    AppContext& context_;
    AppConfig& config_;
    // Never null after construction, because the constructor substitutes DialogPrompts.
    std::unique_ptr<UserPrompts> prompts_;
    // QObjects created with this window as parent; Qt deletes them together with it.
    ProjectController* controller_ = nullptr;
    PlaybackController* playback_ = nullptr;
    ImageCache* image_cache_ = nullptr;
    // Parented to splitter_, not directly to the window.
    PreviewPanel* preview_ = nullptr;
    TimelinePanel* timeline_ = nullptr;
    CallbackThumbnailSource* thumbnails_ = nullptr;
    std::unique_ptr<TemplateManager> template_manager_;
    std::unique_ptr<HelpActions> help_;
    BackgroundChecks* checks_ = nullptr;
    // QPointer becomes null when the loader object is destroyed, so the window can test it without
    // holding a dangling pointer.
    QPointer<WaveformLoader> waveform_loader_;
    int waveform_generation_ = 0;
    // Set to stop the background search for close runners-up of an earlier project state.
    std::shared_ptr<std::atomic<bool>> runner_up_cancel_;
    QString waveform_label_;
    // Built with ORG_NAME and APP_NAME, which select where QSettings stores its values.
    QSettings settings_;

    QSplitter* splitter_ = nullptr;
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
    QPushButton* build_button_ = nullptr;
    QPushButton* cancel_build_button_ = nullptr;
    // The QAction that QToolBar::addWidget returned for the cancel button; hiding the button in
    // the toolbar has to go through this action's visibility.
    QAction* cancel_build_slot_ = nullptr;
    QPushButton* template_button_ = nullptr;
    // Given the same object name as build_button_, so any lookup or style rule by "buildButton"
    // matches both.
    QPushButton* export_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* review_label_ = nullptr;
    QMenu* recent_menu_ = nullptr;
};

}  // namespace vf
