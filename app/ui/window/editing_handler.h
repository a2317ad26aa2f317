#pragma once
// The edits and moves the user makes on the timeline from menus, keys and panels: seeking
// and stepping between scenes, replacing, deleting, duplicating and inserting clips as
// undoable commands, overriding a match, zooming, shuttling.
#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QDockWidget;
class QMainWindow;

namespace vf {

class ActionRegistry;
struct AppConfig;
struct Clip;
class InspectorPanel;
class PlaybackController;
class PreviewPanel;
class ProjectController;
class SearchPanel;
class StatisticsPanel;
class TimelinePanel;
class UserPrompts;

// The panels the edits read from and show in.
struct EditingPanels {
    TimelinePanel* timeline = nullptr;
    PreviewPanel* preview = nullptr;
    StatisticsPanel* statistics = nullptr;
    SearchPanel* search = nullptr;
    InspectorPanel* inspector = nullptr;
    QDockWidget* search_dock = nullptr;
};

class EditingHandler : public QObject {
    Q_OBJECT
public:
    // Follows the playback and the panels' requests from the start.
    EditingHandler(QMainWindow& window, ProjectController& controller, PlaybackController& playback,
                   const AppConfig& config, UserPrompts& prompts, EditingPanels panels);

    // The edit, playback, zoom and find actions.
    void connect_actions(const ActionRegistry& actions);

    // The longer of the timeline and the narration.
    double display_duration() const;

    void seek(double seconds);
    void on_position(double seconds);
    void on_next_scene();
    void on_prev_scene();
    void on_audio_duration(double seconds);
    void on_override_match(int subtitle_index, int scene_number);
    void on_replace_image(const QString& clip_id);
    void on_delete_clip(const QString& clip_id);
    // Leaves a text field's own Delete and Backspace alone.
    void on_delete_selected();
    void on_duplicate_clip(const QString& clip_id);
    void on_duplicate_selected();
    void on_insert_image(double seconds);
    void on_zoom_in();
    void on_zoom_out();
    void on_zoom_fit();
    void on_shuttle(int direction);
    void on_focus_search();

private:
    const Clip* selected_clip() const;
    std::optional<std::string> choose_image();
    void message(const QString& text, int timeout_ms);

    QMainWindow& window_;
    ProjectController& controller_;
    PlaybackController& playback_;
    const AppConfig& config_;
    UserPrompts& prompts_;
    EditingPanels panels_;
};

}  // namespace vf
