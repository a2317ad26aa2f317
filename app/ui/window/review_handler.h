#pragma once
// The review of doubtful cuts: stepping through the inspector's review queue, hearing
// each cut, accepting a decision as the user's own, and the count in the status bar.
#include <QObject>
#include <atomic>
#include <cstddef>
#include <memory>

class QDockWidget;
class QLabel;
class QMainWindow;

namespace vf {

class ActionRegistry;
class InspectorPanel;
class PlaybackController;
class ProjectController;
class SceneMatcher;
class TimelinePanel;

// The widgets the review reads from and shows in.
struct ReviewWidgets {
    InspectorPanel* inspector = nullptr;
    QDockWidget* inspector_dock = nullptr;
    TimelinePanel* timeline = nullptr;
    QLabel* count_label = nullptr;
};

class ReviewHandler : public QObject {
    Q_OBJECT
public:
    // `matcher` scores the close runners-up; none: the queue goes without them.
    ReviewHandler(QMainWindow& window, ProjectController& controller, PlaybackController& playback,
                  const SceneMatcher* matcher, ReviewWidgets widgets);
    ~ReviewHandler() override;

    void connect_actions(const ActionRegistry& actions);
    // Once per build or load: the costly part of the review queue.
    void find_close_runner_ups();
    void on_next_review();
    void on_prev_review();
    void on_play_review();
    void on_accept_current();
    void on_accept_match(int subtitle_index);
    void on_review_changed(int count);

private:
    void step_review(bool forward);
    void go_to_review(std::size_t row);
    void message(const QString& text, int timeout_ms);

    QMainWindow& window_;
    ProjectController& controller_;
    PlaybackController& playback_;
    const SceneMatcher* matcher_;
    ReviewWidgets widgets_;
    // Set to stop the background search for close runners-up of an earlier project state.
    std::shared_ptr<std::atomic<bool>> runner_up_cancel_;
};

}  // namespace vf
