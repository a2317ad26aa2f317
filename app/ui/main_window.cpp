/*
 * Builds the main window and keeps its panels in step with the project controller. The constructor
 * creates the controller, playback, image cache, help and template services, then lays out the
 * centre and docks, builds actions, menus and toolbar, wires signals and restores saved window
 * state. Controller signals then drive two refresh paths: refresh_all_panels pushes the current
 * Project and fresh statistics into every panel, and on_project_changed also clears the image
 * cache, re-hands the timeline and preview their sources, reloads audio and reapplies the stored
 * view. Status text goes through message, and message boxes go through the injected prompts
 * object.
 */
#include "ui/main_window.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>

#include "capcut/template_manager.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_cache.h"
#include "models/project.h"
#include "preview/playback_controller.h"
#include "shell/app_context.h"
#include "shell/app_info.h"
#include "ui/dialogs/help_actions.h"
#include "ui/panels/console_panel.h"
#include "ui/panels/explorer_panel.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/search_panel.h"
#include "ui/panels/statistics_panel.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/preview_panel.h"
#include "ui/widgets/timeline/thumbnail_source.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "utils/log.h"

namespace vf {

namespace {

// Looks the logger up by name through get_logger on every call instead of caching it in a static.
std::shared_ptr<spdlog::logger> log() {
    return get_logger("vtl.ui");
}

}  // namespace

// A null prompts argument is replaced by DialogPrompts; any other implementation passed in
// receives every box shown through show_box.
MainWindow::MainWindow(AppContext& context, QWidget* parent, std::unique_ptr<UserPrompts> prompts)
    : QMainWindow(parent),
      context_(context),
      config_(context.config()),
      prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()),
      settings_(ORG_NAME, APP_NAME) {
    // Controller, playback and cache are given this window as Qt parent, so Qt deletes them with
    // the window; template manager and help, which are not created with a parent, are held by
    // unique_ptr instead.
    controller_ = new ProjectController(context_, this);
    playback_ = new PlaybackController(this);
    image_cache_ =
        new ImageCache(DEFAULT_BUDGET_BYTES, DEFAULT_THUMB_BUDGET_BYTES, DEFAULT_MAX_SIDE, this);
    // Help actions are given the program's resource locations and the user's home directory as a
    // std::string.
    help_ = std::make_unique<HelpActions>(ResourceLocations::for_program(),
                                          QDir::homePath().toStdString());
    // The save callback captures this and saves the whole configuration through the context's
    // config manager whenever the template manager invokes it.
    template_manager_ = std::make_unique<TemplateManager>(
        TemplateSettings{config_.capcut_templates, config_.capcut_default_template,
                         [this] { context_.config_manager->save(); }});

    setWindowTitle(QString::fromUtf8(APP_NAME) + QString::fromUtf8(" \u2014 ") + PUBLISHER);
    resize(1440, 900);
    setDockNestingEnabled(true);

    // The order matters: the centre creates preview_ and timeline_, which build_docks and
    // wire_signals connect to; build_actions must precede build_menus and build_toolbar, which
    // insert the act_* pointers; the toolbar creates the buttons that refresh_all_panels enables,
    // so the refresh can only run after it.
    build_central_area();
    build_docks();
    build_actions();
    build_menus();
    build_toolbar();
    wire_signals();
    restore_window_state();
    // Autosave starts only once the window is fully built and wired, so its saved signal already
    // has a receiver.
    controller_->autosave().start();
    refresh_all_panels();
    reload_default_template();
    log()->info("{} ready", APP_NAME);
    // A settings file that could not be read was kept aside; the user hears of it once.
    QMetaObject::invokeMethod(this, &MainWindow::show_config_problem, Qt::QueuedConnection);
}

// Tells a still-running runner-up search to stop; the flag exists only if a search was started,
// and the shared_ptr keeps the atomic alive for any other holder.
MainWindow::~MainWindow() {
    if (runner_up_cancel_) runner_up_cancel_->store(true);
}

// Preview sits above the timeline in a vertical splitter; thumbnails for the timeline are pulled
// from the shared image cache through a callback.
void MainWindow::build_central_area() {
    splitter_ = new QSplitter(Qt::Vertical, this);
    preview_ = new PreviewPanel(splitter_);
    splitter_->addWidget(preview_);
    thumbnails_ = new CallbackThumbnailSource(
        [this](const QString& path, int height) {
            // When the cache has no pixmap for this path and height yet, an empty QPixmap is
            // returned; the imageReady connection below then notifies the source so it can ask
            // again.
            const auto pixmap = image_cache_->thumbnail(path.toStdString(), height);
            return pixmap ? *pixmap : QPixmap();
        },
        this);
    // Routes the cache's readiness signal to the thumbnail source, whose notify_ready handles the
    // re-request.
    connect(image_cache_, &ImageCache::imageReady, thumbnails_,
            &CallbackThumbnailSource::notify_ready);
    timeline_ = new TimelinePanel(splitter_);
    splitter_->addWidget(timeline_);
    // Needs both timeline_ and thumbnails_ to exist, which is why it comes after both are created.
    give_timeline_context();
    // Stretch 3:2 gives the preview the larger share on resize; the initial sizes are 500 and 320
    // pixels.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setSizes({500, 320});
    setCentralWidget(splitter_);
}

// The title is translated through t, and the object name identifies the dock to
// QMainWindow::saveState and restoreState, which cannot restore an unnamed dock.
QDockWidget* MainWindow::add_dock(const char* title, QWidget* panel, Qt::DockWidgetArea area,
                                  const char* object_name) {
    auto* dock = new QDockWidget(t(QString(title)), this);
    dock->setObjectName(object_name);
    dock->setWidget(panel);
    addDockWidget(area, dock);
    return dock;
}

// Explorer goes on the left, statistics above search on the right, and inspector and console share
// a tabbed bottom area.
void MainWindow::build_docks() {
    explorer_ = new ExplorerPanel(this);
    explorer_dock_ =
        add_dock("Project Explorer", explorer_, Qt::LeftDockWidgetArea, "explorerDock");

    statistics_ = new StatisticsPanel(this);
    stats_dock_ = add_dock("Statistics", statistics_, Qt::RightDockWidgetArea, "statsDock");
    search_ = new SearchPanel(this);
    search_dock_ = add_dock("Search", search_, Qt::RightDockWidgetArea, "searchDock");
    // Splits the right area so search sits below statistics instead of stacking as tabs.
    splitDockWidget(stats_dock_, search_dock_, Qt::Vertical);
    inspector_ = new InspectorPanel(this);
    inspector_dock_ =
        add_dock("Match Inspector", inspector_, Qt::BottomDockWidgetArea, "inspectorDock");
    console_ = new ConsolePanel(this);
    console_dock_ = add_dock("Console", console_, Qt::BottomDockWidgetArea, "consoleDock");
    // Tabifying leaves the console as the visible tab; raising the inspector afterwards makes it
    // the one shown first.
    tabifyDockWidget(inspector_dock_, console_dock_);
    inspector_dock_->raise();
}

// Connects controller, model, playback and panel signals; every seek request from preview,
// timeline, search and inspector ends in MainWindow::seek, so playhead handling lives in one slot.
void MainWindow::wire_signals() {
    ProjectController* c = controller_;
    // Any file change triggers the full refresh, while statsChanged takes the lighter path in
    // on_stats_changed.
    connect(c, &ProjectController::filesChanged, this, &MainWindow::refresh_all_panels);
    connect(c, &ProjectController::projectChanged, this, &MainWindow::on_project_changed);
    connect(c, &ProjectController::buildStarted, this, &MainWindow::on_build_started);
    connect(c, &ProjectController::buildProgress, this, &MainWindow::on_build_progress);
    connect(c, &ProjectController::buildFinished, this, &MainWindow::on_build_finished);
    connect(c, &ProjectController::buildFailed, this, &MainWindow::on_build_failed);
    connect(c, &ProjectController::buildCancelled, this, &MainWindow::on_build_cancelled);
    connect(c, &ProjectController::statsChanged, this, &MainWindow::on_stats_changed);
    connect(c, &ProjectController::dirtyChanged, this, &MainWindow::update_title);
    connect(&c->autosave(), &AutosaveService::saved, this,
            [this](const QString& path) { message(t(QString("Auto-saved: ")) + path, 3000); });
    connect(explorer_, &ExplorerPanel::fileSelected, this, &MainWindow::on_file_selected);
    // The model is taken from the controller once here; the connections bind to this model object.
    TimelineModel* model = &c->model();
    connect(model, &TimelineModel::matchesChanged, inspector_, &InspectorPanel::refresh);
    connect(model, &TimelineModel::clipsChanged, inspector_, &InspectorPanel::refresh);
    connect(model, &TimelineModel::clipsChanged, preview_->canvas(), &PreviewCanvas::refresh);
    // qOverload<> selects the no-argument QWidget::update, so the canvas repaints whenever any
    // cached image becomes ready.
    connect(image_cache_, &ImageCache::imageReady, preview_->canvas(),
            qOverload<>(&QWidget::update));
    connect(playback_, &PlaybackController::positionChanged, this, &MainWindow::on_position);
    connect(playback_, &PlaybackController::playStateChanged, preview_, &PreviewPanel::set_playing);
    connect(playback_, &PlaybackController::durationChanged, this, &MainWindow::on_audio_duration);
    connect(playback_, &PlaybackController::mediaError, this,
            [this](const QString& text) { message(t(QString("Audio error: ")) + text, 6000); });
    connect(playback_, &PlaybackController::statusMessage, this,
            [this](const QString& text) { message(text, 4000); });
    connect(preview_, &PreviewPanel::playToggled, playback_, &PlaybackController::toggle);
    connect(preview_, &PreviewPanel::stopClicked, playback_, &PlaybackController::stop);
    connect(preview_, &PreviewPanel::seekRequested, this, &MainWindow::seek);
    connect(preview_, &PreviewPanel::prevSceneClicked, this, &MainWindow::on_prev_scene);
    connect(preview_, &PreviewPanel::nextSceneClicked, this, &MainWindow::on_next_scene);
    connect(timeline_, &TimelinePanel::seekRequested, this, &MainWindow::seek);
    connect(timeline_, &TimelinePanel::replaceImageRequested, this, &MainWindow::on_replace_image);
    connect(timeline_, &TimelinePanel::deleteRequested, this, &MainWindow::on_delete_clip);
    connect(timeline_, &TimelinePanel::duplicateRequested, this, &MainWindow::on_duplicate_clip);
    connect(timeline_, &TimelinePanel::insertRequested, this, &MainWindow::on_insert_image);
    connect(timeline_, &TimelinePanel::shuttleRequested, this, &MainWindow::on_shuttle);
    // Plays around the midpoint of the requested span, ignoring the third argument: from 10 and to
    // 14 seconds gives play_around(12).
    connect(timeline_, &TimelinePanel::playAroundRequested, this,
            [this](double from, double to, double) { playback_->play_around((from + to) / 2); });
    connect(search_, &SearchPanel::seekRequested, this, &MainWindow::seek);
    connect(inspector_, &InspectorPanel::seekRequested, this, &MainWindow::seek);
    connect(inspector_, &InspectorPanel::overrideRequested, this, &MainWindow::on_override_match);
}

// Statistics are computed once and the same value goes to explorer and statistics panel; search
// and inspector receive a pointer to the controller's project.
void MainWindow::refresh_all_panels() {
    const Statistics stats = controller_->compute_stats();
    const Project& project = controller_->project();
    explorer_->update_from_project(project, stats);
    statistics_->update_stats(stats);
    search_->set_project(&project);
    inspector_->set_project(&project);
    timeline_->set_images(&controller_->project().images);
    // The build button is enabled only when no build is running and no required input is missing.
    build_button_->setEnabled(!controller_->is_building() && controller_->missing_inputs().empty());
    update_export_enabled();
    update_title();
    update_start_hint();
}

// The drop hint stands while the project is empty and gives way once anything is in it.
void MainWindow::update_start_hint() {
    // The hint is compared as translated text, so it must be built the same way each time for the
    // comparison below to match.
    const QString hint = t(QString("Drop story.txt, subtitle.srt, voice.mp3 and images to begin"));
    const Project& project = controller_->project();
    const ProjectPaths& paths = project.paths;
    const bool empty = !paths.story && !paths.subtitle && !paths.audio && !paths.images_dir &&
                       project.timeline.clips.empty();
    const QString shown = statusBar()->currentMessage();
    // The hint is shown only when the status bar is empty, so it never overwrites another message,
    // and it is cleared only when it is the message on display, leaving other messages alone;
    // shown with timeout 0, it stays until replaced.
    if (empty && shown.isEmpty())
        message(hint);
    else if (!empty && shown == hint)
        statusBar()->clearMessage();
}

// Called at construction and on each project change so the timeline works on the current model,
// undo stack and image list, at the configured fps.
void MainWindow::give_timeline_context() {
    timeline_->set_context(&controller_->model(), &controller_->undo_stack(),
                           &controller_->project().images, thumbnails_, config_.fps);
}

// Returns the longer of timeline length and audio length: clips ending at 58 s with 61.5 s of
// audio give 61.5.
double MainWindow::display_duration() const {
    const Project& project = controller_->project();
    return std::max(controller_->model().duration(), project.audio_duration);
}

// The cache is cleared first so images of the previous project are not drawn; the playhead is read
// from the stored view before restoring the window state and applied by the seek afterwards.
void MainWindow::on_project_changed() {
    Project& project = controller_->project();
    image_cache_->clear();
    const double duration = display_duration();
    preview_->canvas()->set_sources(&controller_->model(), &project.subtitles, &project.images,
                                    image_cache_);
    give_timeline_context();
    timeline_->set_subtitles(project.subtitles);
    timeline_->set_duration(duration);
    preview_->set_duration(duration);
    playback_->set_fallback_duration(duration);
    playback_->load_audio(project.paths.audio);
    const double playhead = project.view.playhead;
    // A zoom of zero or less leaves the canvas's current zoom unchanged; the scroll offset is
    // applied in every case.
    if (project.view.zoom > 0) timeline_->canvas()->set_zoom(project.view.zoom);
    timeline_->canvas()->set_offset(project.view.scroll);
    restore_project_window_state();
    playback_->seek(playhead);
    start_waveform();
    refresh_all_panels();
    // Once per build or load: the costly part of the review queue.
    find_close_runner_ups();
}

// A lighter refresh than refresh_all_panels: only the two stats views and the export state are
// updated.
void MainWindow::on_stats_changed(const Statistics& stats) {
    statistics_->update_stats(stats);
    explorer_->update_from_project(controller_->project(), stats);
    update_export_enabled();
}

// Export needs both a valid default template and at least one clip; the toolbar button and the
// menu action share that one state.
void MainWindow::update_export_enabled() {
    const bool usable = template_manager_->has_valid_default();
    const bool ready = !controller_->project().timeline.clips.empty();
    export_button_->setEnabled(usable && ready);
    act_export_capcut->setEnabled(usable && ready);
    const auto current = usable ? template_manager_->default_template(false) : std::nullopt;
    // The template button shows the default template's name when one is usable, otherwise the
    // prompt to choose one.
    template_button_->setText(current
                                  ? t(QString("Template: ")) + QString::fromStdString(current->name)
                                  : t(QString("Choose Template")));
}

// Uses only the file name of the project path, or "Untitled" when there is none, with "*" while
// unsaved: a dirty /work/intro.project shows "intro.project* — " followed by the program and
// publisher names.
void MainWindow::update_title() {
    const auto& path = controller_->project_path();
    QString name =
        path ? QFileInfo(QString::fromStdString(*path)).fileName() : t(QString("Untitled"));
    if (controller_->dirty()) name += "*";
    setWindowTitle(name + QString::fromUtf8(" \u2014 ") + APP_NAME + QString::fromUtf8(" \u00b7 ") +
                   PUBLISHER);
}

// A timeout of 0 keeps the message until it is replaced or cleared, which update_start_hint relies
// on for the drop hint.
void MainWindow::message(const QString& text, int timeout_ms) {
    statusBar()->showMessage(text, timeout_ms);
}

// Every message box passes through prompts_, with this window as the parent.
void MainWindow::show_box(MessageKind kind, const QString& title, const QString& text) {
    prompts_->show_message(this, kind, title, text);
}

}  // namespace vf
