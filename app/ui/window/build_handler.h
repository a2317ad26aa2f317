#pragma once
// Building the timeline from the window: the build and cancel commands and what the
// window shows while a build runs, the inputs the user chooses, and the narration's
// waveform loaded beside them.
#include <QObject>
#include <QPointer>
#include <QString>

#include "controllers/build_result.h"

class QAction;
class QMainWindow;
class QProgressBar;
class QPushButton;

namespace vf {

class ActionRegistry;
struct WaveformResult;
class PlaybackController;
class ProjectController;
class TimelinePanel;
class UserPrompts;
class WaveformLoader;

// The window's widgets a build drives.
struct BuildControls {
    QPushButton* build_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QAction* cancel_action = nullptr;
    // The toolbar's place of the cancel button.
    QAction* cancel_slot = nullptr;
    QProgressBar* progress = nullptr;
};

class BuildHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int WAIT_WAVEFORM_MS = 3000;

    BuildHandler(QMainWindow& window, ProjectController& controller, PlaybackController& playback,
                 TimelinePanel& timeline, UserPrompts& prompts, BuildControls controls);

    void connect_actions(const ActionRegistry& actions);
    // Build texts arrive formed; a known prefix is translated and the rest kept.
    static QString translate_build_message(const QString& text);

    QString waveform_label() const { return waveform_label_; }
    // The build button is usable while no build runs and every input is there.
    void update_build_enabled();
    void on_build();
    void on_cancel_build();
    void on_build_started();
    void on_build_progress(const QString& text, int percent);
    void on_build_finished(const BuildResult& result);
    void on_build_failed(const QString& text);
    void on_build_cancelled();
    // `kind` names an input ("story", "audio", ...); an unusable file is refused with a box.
    void on_file_selected(const QString& kind, const QString& path);
    void start_waveform();
    // Cancels every waveform loader and waits for each up to `timeout_ms`.
    void wait_waveform_loaders(int timeout_ms = WAIT_WAVEFORM_MS);

private:
    void set_building(bool building);
    void message(const QString& text, int timeout_ms = 0);
    void stop_waveform_loader();
    void on_waveform_loaded(const WaveformResult& result, int generation, const QString& name);
    void on_waveform_finished(WaveformLoader* loader);

    QMainWindow& window_;
    ProjectController& controller_;
    PlaybackController& playback_;
    TimelinePanel& timeline_;
    UserPrompts& prompts_;
    BuildControls controls_;
    QPointer<WaveformLoader> waveform_loader_;
    int waveform_generation_ = 0;
    QString waveform_label_;
};

}  // namespace vf
