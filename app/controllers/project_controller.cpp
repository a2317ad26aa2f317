#include "controllers/project_controller.h"

#include <filesystem>
#include <utility>

#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "timeline/edit_commands.h"
#include "timeline/statistics_feed.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

Logger controller_log() {
    return get_logger("velnor-fenzo.controller");
}

std::string absolute_text(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool split_audio_folder(const std::optional<std::string>& audio) {
    std::error_code ec;
    return audio && fs::is_directory(*audio, ec) && scan_audios(*audio).size() > 1;
}

}  // namespace

ProjectController::ProjectController(AppContext& context, QObject* parent)
    : QObject(parent), context_(context), project_(std::make_unique<Project>()) {
    qRegisterMetaType<vf::BuildResult>("vf::BuildResult");
    const AppConfig& config = context_.config();
    undo_stack_.setUndoLimit(config.undo_limit);
    autosave_ = std::make_unique<AutosaveService>(*context_.repository,
                                                  context_.config_manager->config_dir(),
                                                  config.autosave_interval, this);
    build_services_.match_threshold = config.match_threshold;
    build_services_.refine_transitions = config.refine_transitions;
    attach_autosave();
    model_.set_project(project_.get());
    feed_statistics(model_, stats_);
    // Connected after the first set_project so that a fresh controller starts clean.
    connect(&model_, &TimelineModel::clipsChanged, this, &ProjectController::on_model_edited);
    connect(&model_, &TimelineModel::matchesChanged, this, &ProjectController::on_model_edited);
    // Undoing or redoing back to the saved state leaves nothing to save.
    connect(&undo_stack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean) mark_dirty(false);
    });
}

ProjectController::~ProjectController() {
    shutdown(5000);
    undo_stack_.clear();
}

void ProjectController::mark_dirty(bool value) {
    if (dirty_ == value) return;
    dirty_ = value;
    emit dirtyChanged(value);
}

void ProjectController::mark_changed_outside_history() {
    // No undo or redo can bring this change back out: the saved state is out of reach.
    undo_stack_.resetClean();
    mark_dirty(true);
}

void ProjectController::on_model_edited() {
    mark_dirty(true);
    // One edit raises several model signals; the statistics are recomputed once, when
    // control returns to the event loop.
    if (stats_pending_) return;
    stats_pending_ = true;
    QMetaObject::invokeMethod(this, &ProjectController::emit_pending_stats, Qt::QueuedConnection);
}

void ProjectController::emit_pending_stats() {
    if (!stats_pending_) return;
    stats_pending_ = false;
    emit statsChanged(compute_stats());
}

Statistics ProjectController::compute_stats() const {
    Statistics stats = stats_.current();
#ifndef NDEBUG
    if (stats != Statistics::compute(*project_))
        controller_log()->error("Statistics kept after edits differ from a full count");
#endif
    return stats;
}

void ProjectController::attach_autosave() {
    autosave_->attach([this] { return project_.get(); }, [this] { return project_path_; },
                      [this] { return dirty_; });
}

bool ProjectController::set_input(InputKind kind, const std::string& raw_path) {
    std::string path = absolute_text(raw_path);
    std::error_code ec;
    if (kind == KIND_IMAGES) {
        if (fs::is_regular_file(path, ec)) path = fs::path(path).parent_path().string();
        if (!fs::is_directory(path, ec)) {
            controller_log()->error("Images folder not found: {}", path);
            return false;
        }
        project_->paths.images_dir = path;
        project_->images = scan_images(path);
        stats_.reset(project_.get());
    } else if (kind == KIND_AUDIO) {
        if (!fs::is_regular_file(path, ec) && !fs::is_directory(path, ec)) {
            controller_log()->error("Audio path not found: {}", path);
            return false;
        }
        project_->paths.audio = path;
    } else if (kind == KIND_STORY || kind == KIND_SUBTITLE) {
        if (!fs::is_regular_file(path, ec)) {
            controller_log()->error("File not found: {}", path);
            return false;
        }
        (kind == KIND_STORY ? project_->paths.story : project_->paths.subtitle) = path;
    }
    controller_log()->info("Input set: {} = {}", input_kind_name(kind), path);
    mark_changed_outside_history();
    emit filesChanged();
    return true;
}

std::vector<std::string> ProjectController::missing_inputs() const {
    const ProjectPaths& p = project_->paths;
    std::vector<std::string> missing;
    if (!p.story && !split_audio_folder(p.audio)) missing.push_back("story.txt");
    if (!p.subtitle && !p.audio) missing.push_back("subtitle.srt");
    if (!p.images_dir) missing.push_back("images folder");
    return missing;
}

// A build lasts until its answer is delivered, not until its thread ends: a fast build's
// thread may be gone while its result still waits in the event queue.
bool ProjectController::is_building() const {
    return worker_ != nullptr;
}

void ProjectController::build() {
    if (is_building()) {
        controller_log()->warn("Build already in progress");
        return;
    }
    const auto missing = missing_inputs();
    if (!missing.empty()) {
        std::string text = "Missing inputs: ";
        for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
        emit buildFailed(QString::fromStdString(text));
        return;
    }
    const int generation = ++generation_;
    const ProjectPaths& p = project_->paths;
    BuildInputs inputs{p.story.value_or(""), p.subtitle.value_or(""), p.images_dir, p.audio};
    auto* worker = new BuildWorker(std::move(inputs), build_services_, this);
    connect(worker, &BuildWorker::progressed, this,
            [this, generation](const QString& message, int percent) {
                if (generation == generation_) emit buildProgress(message, percent);
            });
    // Once its answer is delivered the build is over for the user, even while its thread
    // is still winding down: a Build pressed right then must start a new one.
    connect(worker, &BuildWorker::failed, this, [this, generation, worker](const QString& message) {
        if (worker_ == worker) worker_ = nullptr;
        if (generation == generation_) emit buildFailed(message);
    });
    connect(worker, &BuildWorker::finished_ok, this,
            [this, generation, worker](const BuildResult& result) {
                if (worker_ == worker) worker_ = nullptr;
                on_build_result(generation, result);
            });
    connect(worker, &QThread::finished, this, [this, worker] { on_build_thread_finished(worker); });
    worker_ = worker;
    emit buildStarted();
    worker->start();
}

void ProjectController::on_build_thread_finished(BuildWorker* worker) {
    if (worker_ == worker) worker_ = nullptr;
    worker->deleteLater();
}

bool ProjectController::cancel_build() {
    if (!worker_) return false;
    ++generation_;
    BuildWorker* worker = worker_;
    worker_ = nullptr;
    worker->cancel();
    controller_log()->info("Build cancelled");
    emit buildCancelled();
    return true;
}

bool ProjectController::shutdown(int timeout_ms) {
    cancel_build();
    autosave_->stop();
    bool all_stopped = true;
    for (BuildWorker* worker : findChildren<BuildWorker*>(Qt::FindDirectChildrenOnly)) {
        worker->cancel();
        if (worker->isRunning() && !worker->wait(timeout_ms)) {
            controller_log()->warn("Build thread did not stop within {} ms", timeout_ms);
            all_stopped = false;
        }
    }
    return all_stopped;
}

void ProjectController::on_build_result(int generation, const BuildResult& result) {
    if (generation != generation_) {
        controller_log()->info("Ignoring result of an abandoned build");
        return;
    }
    // A rebuild starts a new history: the old commands name clips that are gone.
    undo_stack_.clear();
    if (result.auto_subtitle_path && !result.split_narration) {
        project_->paths.subtitle = *result.auto_subtitle_path;
        emit filesChanged();
    }
    project_->scenes = result.scenes;
    project_->subtitles = result.subtitles;
    project_->matches = result.matches;
    project_->timeline = result.timeline;
    project_->images = result.images;
    if (result.audio_duration != 0.0) project_->audio_duration = result.audio_duration;
    model_.set_project(project_.get());
    mark_changed_outside_history();
    emit projectChanged(project_.get());
    emit statsChanged(compute_stats());
    emit buildFinished(result);
}

void ProjectController::remember_recent(const std::string& path) {
    context_.config().add_recent(path);
    context_.config_manager->save();
}

std::string ProjectController::save(const std::optional<std::string>& path) {
    const std::optional<std::string> target = path ? path : project_path_;
    if (!target) throw std::runtime_error("No project path set");
    context_.repository->save(*project_, *target);
    const std::optional<std::string> previous = project_path_;
    project_path_ = *target;
    remove_stale_autosaves(*target, previous);
    remember_recent(*target);
    undo_stack_.setClean();
    mark_dirty(false);
    return *target;
}

void ProjectController::remove_stale_autosaves(const std::string& saved,
                                               const std::optional<std::string>& previous) {
    try {
        autosave_->discard_autosave(saved);
    } catch (const std::exception& e) {
        controller_log()->warn("Could not discard autosave: {}", e.what());
    }
    std::vector<std::string> candidates{ProjectRepository::autosave_path(saved)};
    candidates.push_back(previous ? ProjectRepository::autosave_path(*previous)
                                  : recovery_file_path());
    const std::string saved_abs = absolute_text(saved);
    for (const auto& candidate : candidates) {
        if (absolute_text(candidate) == saved_abs) continue;
        std::error_code ec;
        if (fs::remove(candidate, ec)) {
            controller_log()->info("Removed stale autosave: {}", candidate);
        } else if (ec && ec != std::errc::no_such_file_or_directory) {
            controller_log()->warn("Could not remove autosave {}: {}", candidate, ec.message());
        }
    }
}

std::string ProjectController::recovery_file_path() const {
    return (context_.config_manager->config_dir() / "recovery.timeline.json.autosave").string();
}

std::optional<std::string> ProjectController::original_path_for(const std::string& path) const {
    if (!ends_with(path, AUTOSAVE_SUFFIX)) return path;
    const fs::path p = absolute_text(path);
    const fs::path config_dir = absolute_text(context_.config_manager->config_dir().string());
    if (p.parent_path() == config_dir && p.filename().string().rfind("recovery.", 0) == 0)
        return std::nullopt;
    return path.substr(0, path.size() - std::string(AUTOSAVE_SUFFIX).size());
}

std::unique_ptr<Project> ProjectController::install_project(std::unique_ptr<Project> project) {
    undo_stack_.clear();
    std::unique_ptr<Project> previous = std::exchange(project_, std::move(project));
    model_.set_project(project_.get());
    attach_autosave();
    return previous;
}

void ProjectController::load(const std::string& path) {
    auto loaded = std::make_unique<Project>(context_.repository->load(path));
    std::error_code ec;
    if (loaded->paths.images_dir && fs::is_directory(*loaded->paths.images_dir, ec)) {
        auto images = scan_images(*loaded->paths.images_dir);
        for (const auto& [name, file] : loaded->images)
            if (!images.count(name) && fs::exists(file, ec)) images[name] = file;
        loaded->images = std::move(images);
    }
    cancel_build();
    project_path_ = original_path_for(path);
    if (project_path_) remember_recent(*project_path_);
    // Views hear of the new project only from projectChanged; until then they may still
    // read the previous one, so it lives until the signal has been delivered.
    const std::unique_ptr<Project> previous = install_project(std::move(loaded));
    if (ends_with(path, AUTOSAVE_SUFFIX))
        mark_changed_outside_history();
    else
        mark_dirty(false);
    emit projectChanged(project_.get());
    emit statsChanged(compute_stats());
    emit filesChanged();
}

void ProjectController::new_project() {
    cancel_build();
    project_path_.reset();
    const std::unique_ptr<Project> previous = install_project(std::make_unique<Project>());
    mark_dirty(false);
    emit projectChanged(project_.get());
    emit statsChanged(compute_stats());
    emit filesChanged();
}

bool ProjectController::override_match(int subtitle_index, int scene_number) {
    MatchResult* match = project_->match_for_subtitle(subtitle_index);
    const Scene* scene = project_->scene_by_number(scene_number);
    if (!match || !scene) {
        controller_log()->error("Override failed: subtitle {} or scene {} not found",
                                subtitle_index, scene_number);
        return false;
    }
    if (subtitle_index < 0 || static_cast<size_t>(subtitle_index) >= project_->subtitles.size())
        return false;
    const Subtitle& subtitle = project_->subtitles[static_cast<size_t>(subtitle_index)];
    undo_stack_.push(new OverrideMatchCommand(model_, *match, scene->number, scene->image,
                                              subtitle.start, subtitle.end, subtitle.text));
    return true;
}

}  // namespace vf
