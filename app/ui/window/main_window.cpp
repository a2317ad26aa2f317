/*
 * Builds the main window in a fixed order and then keeps its panels in step with the project. The
 * constructor makes the controller, playback, image cache and template manager, then the central
 * preview and timeline, the docks, the action registry and bars, and only then the handlers,
 * because each handler receives references to widgets and bars that must already exist.
 * wire_actions hands the registry to every handler, and wire_signals links the controller's and
 * timeline model's signals to the panels. refresh_all_panels pushes the current project into each
 * panel, while on_project_changed also resets media, view and playback for a newly loaded project;
 * closeEvent asks about unsaved work before it winds anything down.
 */
#include "ui/window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>

#include "audio/video_frames.h"
#include "capcut/template_manager.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "i18n/qt_translation.h"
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
#include "ui/updates/background_checks.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/preview_panel.h"
#include "ui/widgets/timeline/thumbnail_source.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"
#include "ui/window/build_handler.h"
#include "ui/window/editing_handler.h"
#include "ui/window/help_handler.h"
#include "ui/window/project_handler.h"
#include "ui/window/review_handler.h"
#include "ui/window/template_handler.h"
#include "utils/log.h"

namespace vf {

MainWindow::MainWindow(AppContext& context, QWidget* parent, std::unique_ptr<UserPrompts> prompts)
    : QMainWindow(parent),
      context_(context),
      config_(context.config()),
      prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()),
      settings_(ORG_NAME, APP_NAME) {
    // Qt's own choosers remember their folders between runs; scripted ones do not.
    if (!prompts)
        prompts_->set_start_folders(StartFolders(std::make_unique<QSettings>(ORG_NAME, APP_NAME)));
    // Controller and playback are created with the window as their QObject parent, so Qt deletes
    // them with it; the raw pointers kept for them do not own them.
    controller_ = new ProjectController(context_, this);
    playback_ = new PlaybackController(this);
    // Video scene clips show their first frame, decoded on the cache's own threads.
    image_cache_ = new ImageCache(
        DEFAULT_BUDGET_BYTES, DEFAULT_THUMB_BUDGET_BYTES, DEFAULT_MAX_SIDE, this,
        [](const std::string& path) { return extract_video_frame(path, VIDEO_FRAME_TIMEOUT_S); });
    // The template manager is handed the template fields from config_ and a callback that saves
    // through the context's config manager.
    template_manager_ = std::make_unique<TemplateManager>(
        TemplateSettings{config_.capcut_templates, config_.capcut_default_template,
                         [this] { context_.config_manager->save(); }});

    // Only the start-up title; ProjectHandler::update_title replaces it with the project's name
    // once the handlers run.
    setWindowTitle(QString::fromUtf8(APP_NAME) + QString::fromUtf8(" \u2014 ") + PUBLISHER);
    setDockNestingEnabled(true);

    // Order matters: these create the panels and docks that build_window_bars and create_handlers
    // take, and the action registry needs the controller's undo stack.
    build_central_area();
    build_docks();
    actions_ = std::make_unique<ActionRegistry>(this, controller_->undo_stack());
    bars_ = build_window_bars(
        *this, *actions_,
        {explorer_dock_, stats_dock_, search_dock_, inspector_dock_, console_dock_}, *prompts_);
    // Handlers must exist before wire_actions connects their slots and before refresh_all_panels,
    // which calls into build_, templates_ and project_.
    create_handlers();
    wire_actions();
    wire_signals();
    // Runs after every dock exists, because Qt's restoreState matches docks by their object names.
    restore_window_state();
    controller_->autosave().start();
    refresh_all_panels();
    templates_->reload_default_template();
    get_logger("velnor-fenzo.ui")->info("{} ready", APP_NAME);
    // A settings file that could not be read was kept aside; the user hears of it once.
    QMetaObject::invokeMethod(this, &MainWindow::show_config_problem, Qt::QueuedConnection);
}

MainWindow::~MainWindow() = default;

void MainWindow::build_central_area() {
    splitter_ = new QSplitter(Qt::Vertical, this);
    preview_ = new PreviewPanel(splitter_);
    splitter_->addWidget(preview_);
    // Thumbnails are asked of the image cache at once; a miss gives an empty pixmap, and the
    // imageReady connection below calls notify_ready on the source when the cache has the picture.
    thumbnails_ = new CallbackThumbnailSource(
        [this](const QString& path, int height) {
            const auto pixmap = image_cache_->thumbnail(path.toStdString(), height);
            return pixmap ? *pixmap : QPixmap();
        },
        this);
    connect(image_cache_, &ImageCache::imageReady, thumbnails_,
            &CallbackThumbnailSource::notify_ready);
    timeline_ = new TimelinePanel(splitter_);
    splitter_->addWidget(timeline_);
    // The timeline gets the model, undo stack, images and thumbnail source now; on_project_changed
    // gives them again for each loaded project.
    give_timeline_context();
    // Extra height is shared 3:2 between preview and timeline; setSizes sets the first split at
    // 500 over 320 pixels.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setSizes({500, 320});
    setCentralWidget(splitter_);
}

QDockWidget* MainWindow::add_dock(const char* title, QWidget* panel, Qt::DockWidgetArea area,
                                  const char* object_name, DockFit fit) {
    // The title is translated, but the object name is what saveState and restoreState use to find
    // a dock, so it has to stay the same in every language.
    auto* dock = new QDockWidget(t(QString(title)), this);
    dock->setObjectName(object_name);
    if (fit == DockFit::Scroll) {
        // A panel of fields and labels would otherwise hold the dock at the width of its
        // longest text, and the docks together at more than a laptop's screen.
        auto* scroll = new QScrollArea(dock);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidget(panel);
        dock->setWidget(scroll);
    } else {
        dock->setWidget(panel);
    }
    addDockWidget(area, dock);
    return dock;
}

void MainWindow::build_docks() {
    explorer_ = new ExplorerPanel(*prompts_, this);
    explorer_dock_ = add_dock("Project Explorer", explorer_, Qt::LeftDockWidgetArea, "explorerDock",
                              DockFit::Scroll);

    statistics_ = new StatisticsPanel(this);
    stats_dock_ =
        add_dock("Statistics", statistics_, Qt::RightDockWidgetArea, "statsDock", DockFit::Scroll);
    search_ = new SearchPanel(this);
    search_dock_ = add_dock("Search", search_, Qt::RightDockWidgetArea, "searchDock");
    // Puts search under statistics in the same right-hand column.
    splitDockWidget(stats_dock_, search_dock_, Qt::Vertical);
    inspector_ = new InspectorPanel(this);
    inspector_dock_ =
        add_dock("Match Inspector", inspector_, Qt::BottomDockWidgetArea, "inspectorDock");
    console_ = new ConsolePanel(this);
    console_dock_ = add_dock("Console", console_, Qt::BottomDockWidgetArea, "consoleDock");
    // Inspector and console share one tabbed area, and raise puts the inspector's tab in front.
    tabifyDockWidget(inspector_dock_, console_dock_);
    inspector_dock_->raise();
    // Room for a few rows of matches however the window is resized.
    inspector_dock_->setMinimumHeight(INSPECTOR_MIN_HEIGHT);
    // Both side columns start at SIDE_DOCK_WIDTH, 260 pixels.
    resizeDocks({explorer_dock_, stats_dock_}, {SIDE_DOCK_WIDTH, SIDE_DOCK_WIDTH}, Qt::Horizontal);
}

void MainWindow::create_handlers() {
    UserPrompts& prompts = *prompts_;
    project_ = std::make_unique<ProjectHandler>(*this, *controller_, *playback_, *timeline_,
                                                config_, prompts, *bars_.recent_menu);
    // Fills the recent menu from the config straight away, before any project is opened.
    project_->rebuild_recent_menu();
    build_ =
        std::make_unique<BuildHandler>(*this, *controller_, *playback_, *timeline_, prompts,
                                       BuildControls{bars_.build_button, bars_.cancel_build_button,
                                                     actions_->get(ActionId::CancelBuild),
                                                     bars_.cancel_build_slot, bars_.progress});
    editing_ = std::make_unique<EditingHandler>(
        *this, *controller_, *playback_, config_, prompts,
        EditingPanels{timeline_, preview_, statistics_, search_, inspector_, search_dock_});
    review_ = std::make_unique<ReviewHandler>(
        *this, *controller_, *playback_, context_.matcher.get(),
        ReviewWidgets{inspector_, inspector_dock_, timeline_, bars_.review_label});
    templates_ = std::make_unique<TemplateHandler>(
        *this, *template_manager_, *controller_, *context_.config_manager, prompts,
        TemplateControls{bars_.template_button, bars_.export_button,
                         actions_->get(ActionId::ExportCapCut)});
    // Made last because it holds references to project_ and build_, which must already exist.
    help_ = std::make_unique<HelpHandler>(*this, *context_.config_manager, *controller_, *playback_,
                                          *project_, *build_, prompts);
}

QString MainWindow::screen_key() const {
    const QScreen* current = screen();
    // availableGeometry leaves out taskbars, so a 1920x1080 monitor with a 40-pixel taskbar gives
    // the key "1920x1040".
    const QSize size = current ? current->availableGeometry().size() : QSize();
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

void MainWindow::fit_to_screen() {
    const QScreen* current = screen();
    if (!current) return;
    const QRect room = current->availableGeometry();
    // boundedTo keeps 1440x900 unless the screen is smaller: on a 1366x728 area the window fills
    // it at zero offset; on 1920x1040 it is centred with margins of 240 and 70 pixels.
    resize(QSize(PREFERRED_WIDTH, PREFERRED_HEIGHT).boundedTo(room.size()));
    move(room.topLeft() + QPoint((room.width() - width()) / 2, (room.height() - height()) / 2));
}

// The layout is kept per screen size: one arranged for a large monitor does not fit a
// laptop, and the laptop's should not be lost by a session at the desk.
void MainWindow::restore_window_state() {
    // The screen-fitted size is the fallback; geometry saved for this screen size, when it is
    // stored as a byte array, replaces it.
    fit_to_screen();
    const QString key = screen_key();
    const QVariant geometry = settings_.value("geometry/" + key);
    if (geometry.typeId() == QMetaType::QByteArray) restoreGeometry(geometry.toByteArray());
    const QVariant state = settings_.value("windowState/" + key);
    // A saved dock layout that restores is kept as is; only without one does a narrow window get
    // its side docks stacked.
    if (state.typeId() == QMetaType::QByteArray && restoreState(state.toByteArray())) return;
    // Narrower than 1440 happens when the screen bounded the size above or the restored geometry
    // is narrower.
    if (width() < PREFERRED_WIDTH) stack_side_docks();
}

// On a laptop two side columns leave the timeline too narrow to work in: the statistics
// and the search become tabs beside the explorer, one column on the left.
void MainWindow::stack_side_docks() {
    // The docks are already in the window; addDockWidget moves them into the left area so they can
    // be tabbed with the explorer.
    addDockWidget(Qt::LeftDockWidgetArea, stats_dock_);
    addDockWidget(Qt::LeftDockWidgetArea, search_dock_);
    tabifyDockWidget(explorer_dock_, stats_dock_);
    tabifyDockWidget(stats_dock_, search_dock_);
    // The explorer's tab is put in front, so the project tree is what shows first.
    explorer_dock_->raise();
    resizeDocks({explorer_dock_}, {SIDE_DOCK_WIDTH}, Qt::Horizontal);
}

void MainWindow::give_timeline_context() {
    timeline_->set_context(&controller_->model(), &controller_->undo_stack(),
                           &controller_->project().images, thumbnails_, config_.fps);
}

QString MainWindow::waveform_label() const {
    return build_->waveform_label();
}

// These forwards let start-up code reach the handlers without knowing them.
bool MainWindow::check_recovery() {
    return project_->check_recovery();
}

void MainWindow::open_path(const QString& path) {
    project_->open_path(path);
}

void MainWindow::show_welcome(bool force) {
    help_->show_welcome(force);
}

void MainWindow::set_background_checks(BackgroundChecks* checks) {
    checks_ = checks;
    // From here on the window is the QObject parent, so Qt deletes the checks with it.
    checks_->setParent(this);
}

void MainWindow::on_check_updates() {
    // Does nothing until set_background_checks has been called.
    if (checks_) checks_->start_update_check(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A download is abandoned even when the close is then refused.
    if (checks_) checks_->shutdown();
    if (!project_->confirm_discard()) {
        event->ignore();
        return;
    }
    // With the close accepted, playback stops, the controller gets up to WAIT_BUILD_MS, 5000 ms,
    // to shut down, and the waveform loaders and image cache are waited on before the autosave is
    // stopped.
    playback_->stop();
    controller_->shutdown(WAIT_BUILD_MS);
    build_->wait_waveform_loaders();
    image_cache_->shutdown(BuildHandler::WAIT_WAVEFORM_MS);
    controller_->autosave().stop();
    // The same clear_lock that ProjectHandler::check_recovery calls when the user turns recovery
    // down.
    controller_->autosave().clear_lock();
    // Saved under the current screen's size key, the key restore_window_state reads at the next
    // start.
    settings_.setValue("geometry/" + screen_key(), saveGeometry());
    settings_.setValue("windowState/" + screen_key(), saveState());
    context_.config_manager->save();
    console_->detach();
    event->accept();
}

void MainWindow::wire_actions() {
    const ActionRegistry& actions = *actions_;
    project_->connect_actions(actions);
    build_->connect_actions(actions);
    editing_->connect_actions(actions);
    review_->connect_actions(actions);
    templates_->connect_actions(actions);
    help_->connect_actions(actions);
    // Quit goes through QWidget::close, so it passes through closeEvent and its unsaved-changes
    // question.
    connect(actions.get(ActionId::Quit), &QAction::triggered, this, &QWidget::close);
    connect(actions.get(ActionId::CheckUpdates), &QAction::triggered, this,
            &MainWindow::on_check_updates);
    // Each language action carries its code in data(); the lambda captures the action to read that
    // code when triggered.
    for (QAction* language : actions.get({ActionId::LanguageTurkish, ActionId::LanguageEnglish}))
        connect(language, &QAction::triggered, this,
                [this, language] { on_language_changed(language->data().toString()); });
}

// The handlers follow their own parts; these are the links between the parts.
void MainWindow::wire_signals() {
    ProjectController* c = controller_;
    // A change of files only refreshes the panels; a new project goes through on_project_changed,
    // which also resets media and view.
    connect(c, &ProjectController::filesChanged, this, &MainWindow::refresh_all_panels);
    connect(c, &ProjectController::projectChanged, this, &MainWindow::on_project_changed);
    connect(c, &ProjectController::statsChanged, this, &MainWindow::on_stats_changed);
    // The explorer's choice lands in the same slot the story builder and sample use.
    connect(explorer_, &ExplorerPanel::fileSelected, build_.get(), &BuildHandler::on_file_selected);
    TimelineModel* model = &c->model();
    // A match edit changes one row; a clip edit can change the scene and picture any row
    // shows (rows show what the timeline holds under each subtitle).
    connect(model, &TimelineModel::matchChanged, inspector_, &InspectorPanel::refresh_subtitle);
    connect(model, &TimelineModel::matchesReset, inspector_, &InspectorPanel::refresh);
    connect(model, &TimelineModel::clipsChanged, inspector_, &InspectorPanel::refresh_clips);
    // Clip edits change what the preview draws, so the canvas refreshes with them.
    connect(model, &TimelineModel::clipsChanged, preview_->canvas(), &PreviewCanvas::refresh);
    // A placement or an override changes what the search results say.
    connect(model, &TimelineModel::clipsChanged, search_, &SearchPanel::search);
    connect(model, &TimelineModel::matchesChanged, search_, &SearchPanel::search);
    // qOverload<> picks QWidget's no-argument update, so a picture that has finished loading
    // repaints the preview.
    connect(image_cache_, &ImageCache::imageReady, preview_->canvas(),
            qOverload<>(&QWidget::update));
    // Wired both ways: the panel's buttons drive playback, and playback's state comes back to the
    // panel's play button.
    connect(playback_, &PlaybackController::playStateChanged, preview_, &PreviewPanel::set_playing);
    connect(preview_, &PreviewPanel::playToggled, playback_, &PlaybackController::toggle);
    connect(preview_, &PreviewPanel::stopClicked, playback_, &PlaybackController::stop);
}

void MainWindow::refresh_all_panels() {
    // The statistics are computed once and the same values go to the explorer and the statistics
    // panel.
    const Statistics stats = controller_->compute_stats();
    const Project& project = controller_->project();
    explorer_->update_from_project(project, stats);
    statistics_->update_stats(stats);
    search_->set_project(&project);
    inspector_->set_project(&project);
    timeline_->set_images(&controller_->project().images);
    build_->update_build_enabled();
    templates_->update_export_enabled();
    project_->update_title();
    project_->update_start_hint();
}

void MainWindow::on_project_changed() {
    Project& project = controller_->project();
    // The cache is emptied before the canvas is given the new project's sources.
    image_cache_->clear();
    // One duration goes to timeline, preview and playback, so all three agree on the project's
    // length.
    const double duration = editing_->display_duration();
    preview_->canvas()->set_sources(&controller_->model(), &project.subtitles, &project.images,
                                    image_cache_);
    give_timeline_context();
    timeline_->set_subtitles(project.subtitles);
    timeline_->set_duration(duration);
    preview_->set_duration(duration);
    playback_->set_fallback_duration(duration);
    playback_->load_audio(project.paths.audio);
    // The saved playhead is sought only after load_audio and set_fallback_duration, so it applies
    // to the new project's media and length.
    const double playhead = project.view.playhead;
    // A zoom of zero or less counts as unset, and the canvas keeps its current zoom; the scroll
    // offset is always applied.
    if (project.view.zoom > 0) timeline_->canvas()->set_zoom(project.view.zoom);
    timeline_->canvas()->set_offset(project.view.scroll);
    project_->restore_project_window_state();
    playback_->seek(playhead);
    build_->start_waveform();
    refresh_all_panels();
    review_->find_close_runner_ups();
}

// A statistics change updates only the panels that show counts and the export button, not every
// panel.
void MainWindow::on_stats_changed(const Statistics& stats) {
    statistics_->update_stats(stats);
    explorer_->update_from_project(controller_->project(), stats);
    templates_->update_export_enabled();
}

void MainWindow::on_language_changed(const QString& code) {
    // Choosing the language already set does nothing: no save and no message.
    if (code.toStdString() == config_.language) return;
    config_.language = code.toStdString();
    // Only the config changes here; text on screen stays in the old language until the restart the
    // message asks for.
    context_.config_manager->save();
    // Said in the language chosen: that is the one the user now expects to read.
    const auto in_chosen = [&code](const char* english) {
        return QString::fromStdString(translate_to(code.toStdString(), english));
    };
    prompts_->inform(this, in_chosen("Language"),
                     in_chosen("Restart the application to apply the language change."));
}

void MainWindow::show_config_problem() {
    const std::string& problem = context_.config_manager->load_problem();
    // An empty load problem means the settings were read; only a non-empty one is shown.
    if (problem.empty()) return;
    prompts_->warn(this, t(QString("Settings")), QString::fromStdString(problem));
}

}  // namespace vf
