#pragma once
// Owns the current project and everything that acts on it as a whole: the timeline
// model, the undo stack, autosave, the input paths, builds, save, load and new.
#include <QObject>
#include <QPointer>
#include <QUndoStack>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/build_result.h"
#include "controllers/build_worker.h"
#include "images/image_discovery.h"
#include "models/project.h"
#include "models/statistics.h"
#include "models/statistics_tracker.h"
#include "storage/autosave_service.h"
#include "timeline/timeline_model.h"

namespace vf {

struct AppContext;

class ProjectController : public QObject {
    Q_OBJECT
public:
    explicit ProjectController(AppContext& context, QObject* parent = nullptr);
    ~ProjectController() override;

    Project& project() { return *project_; }
    const Project& project() const { return *project_; }
    const std::optional<std::string>& project_path() const { return project_path_; }
    TimelineModel& model() { return model_; }
    QUndoStack& undo_stack() { return undo_stack_; }
    AutosaveService& autosave() { return *autosave_; }

    bool dirty() const { return dirty_; }
    void mark_dirty(bool value = true);

    bool set_input(InputKind kind, const std::string& path);
    std::vector<std::string> missing_inputs() const;

    bool is_building() const;
    void build();
    bool cancel_build();
    bool shutdown(int timeout_ms = 5000);
    // Lets tests replace the transcriber of later builds.
    BuildServices& build_services() { return build_services_; }

    std::string save(const std::optional<std::string>& path = std::nullopt);
    void load(const std::string& path);
    void new_project();

    std::string recovery_file_path() const;
    std::optional<std::string> original_path_for(const std::string& path) const;
    bool override_match(int subtitle_index, int scene_number);
    // The statistics as kept up to date after every change; no pass over the project.
    Statistics compute_stats() const;

signals:
    void projectChanged(vf::Project* project);
    void filesChanged();
    void buildStarted();
    void buildProgress(const QString& message, int percent);
    void buildFinished(const vf::BuildResult& result);
    void buildFailed(const QString& message);
    void buildCancelled();
    void statsChanged(const vf::Statistics& stats);
    void dirtyChanged(bool dirty);

private:
    // A change the undo history does not hold (inputs, a build, a recovered autosave).
    void mark_changed_outside_history();
    void on_model_edited();
    void emit_pending_stats();
    void on_build_result(int generation, const BuildResult& result);
    void on_build_thread_finished(BuildWorker* worker);
    void attach_autosave();
    // Returns the project it replaces, for the caller to keep until views have moved on.
    std::unique_ptr<Project> install_project(std::unique_ptr<Project> project);
    void remove_stale_autosaves(const std::string& saved,
                                const std::optional<std::string>& previous);
    void remember_recent(const std::string& path);

    AppContext& context_;
    std::unique_ptr<Project> project_;
    std::optional<std::string> project_path_;
    // Before the model: it follows the model's signals until the model is gone.
    StatisticsTracker stats_;
    TimelineModel model_;
    QUndoStack undo_stack_;
    std::unique_ptr<AutosaveService> autosave_;
    BuildServices build_services_;
    bool dirty_ = false;
    bool stats_pending_ = false;
    QPointer<BuildWorker> worker_;
    int generation_ = 0;
};

}  // namespace vf
