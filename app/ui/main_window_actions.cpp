// The window's actions, menus, toolbar and status bar.
#include <QActionGroup>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "preview/playback_controller.h"
#include "shell/app_info.h"
#include "ui/dialogs/help_actions.h"
#include "ui/main_window.h"
#include "ui/shortcuts.h"

namespace vf {

// Texts are translated through t; NoRole stops Qt on macOS from moving an action into the
// application menu by guessing from its text.
QAction* MainWindow::make_action(const char* text, const QList<QKeySequence>& shortcuts,
                                 void (MainWindow::*slot)()) {
    auto* action = new QAction(t(QString(text)), this);
    action->setMenuRole(QAction::NoRole);
    if (slot) connect(action, &QAction::triggered, this, slot);
    action->setShortcuts(shortcuts);
    return action;
}

// Creates the file, edit, playback, view and template actions with their shortcuts; the loop at
// the end registers every QAction found under the window, so the shortcuts work without the menu
// bar.
void MainWindow::build_actions() {
    using K = QKeySequence;
    act_new = make_action("&New Project", shortcut_list({K::New}), &MainWindow::on_new);
    act_open = make_action("&Open Project...", shortcut_list({K::Open}), &MainWindow::on_open);
    act_save = make_action("&Save Project", shortcut_list({K::Save}), &MainWindow::on_save);
    act_save_as = make_action("Save Project &As...", shortcut_list({K::SaveAs, "Ctrl+Shift+S"}),
                              &MainWindow::on_save_as);
    // Quit gets no slot and is connected to QWidget::close, so quitting goes through closeEvent
    // like closing the window; QuitRole places it where the platform expects.
    act_quit = make_action("&Quit", shortcut_list({K::Quit, "Ctrl+Q"}), nullptr);
    act_quit->setMenuRole(QAction::QuitRole);
    connect(act_quit, &QAction::triggered, this, &QWidget::close);

    QUndoStack& stack = controller_->undo_stack();
    // Actions made by QUndoStack keep their enabled state and text in step with the stack; only
    // the shortcuts are added here.
    act_undo = stack.createUndoAction(this, t(QString("&Undo")));
    act_undo->setShortcuts(shortcut_list({K::Undo}));
    act_redo = stack.createRedoAction(this, t(QString("&Redo")));
    act_redo->setShortcuts(shortcut_list({K::Redo}));

    act_delete = make_action("&Delete Clip", shortcut_list({"Backspace", K::Delete}),
                             &MainWindow::on_delete_selected);
    act_duplicate = make_action("D&uplicate Clip", shortcut_list({"Ctrl+D"}),
                                &MainWindow::on_duplicate_selected);
    // Play and Stop go straight to the playback controller, which is why make_action receives no
    // slot.
    act_play = make_action("Play/Pause", shortcut_list({"Space"}), nullptr);
    connect(act_play, &QAction::triggered, playback_, &PlaybackController::toggle);
    act_stop = make_action("Stop", shortcut_list({"S"}), nullptr);
    connect(act_stop, &QAction::triggered, playback_, &PlaybackController::stop);
    act_prev_scene = make_action("Previous Scene", shortcut_list({"PgUp", "Ctrl+Left", "["}),
                                 &MainWindow::on_prev_scene);
    act_next_scene = make_action("Next Scene", shortcut_list({"PgDown", "Ctrl+Right", "]"}),
                                 &MainWindow::on_next_scene);
    // Shuttle and jumps, as every editor has them.
    const auto playback_action = [this](const char* text, const char* key,
                                        void (PlaybackController::*slot)()) {
        // Each shuttle or jump action has one key and calls the given PlaybackController slot with
        // no MainWindow slot in between.
        QAction* action = make_action(text, shortcut_list({key}), nullptr);
        connect(action, &QAction::triggered, playback_, slot);
        return action;
    };
    act_shuttle_reverse =
        playback_action("Play Backwards", "J", &PlaybackController::shuttle_reverse);
    act_shuttle_pause = playback_action("Pause", "K", &PlaybackController::shuttle_pause);
    act_shuttle_forward =
        playback_action("Play Forwards", "L", &PlaybackController::shuttle_forward);
    act_go_start = playback_action("Go to Start", "Home", &PlaybackController::go_to_start);
    act_go_end = playback_action("Go to End", "End", &PlaybackController::go_to_end);
    act_zoom_in =
        make_action("Zoom In", shortcut_list({K::ZoomIn, "Ctrl+="}), &MainWindow::on_zoom_in);
    act_zoom_out = make_action("Zoom Out", shortcut_list({K::ZoomOut}), &MainWindow::on_zoom_out);
    act_zoom_fit = make_action("Zoom to Fit", shortcut_list({"Ctrl+0"}), &MainWindow::on_zoom_fit);
    act_find = make_action("Find...", shortcut_list({K::Find}), &MainWindow::on_focus_search);
    act_cancel_build =
        make_action("Cancel Build", shortcut_list({"Ctrl+."}), &MainWindow::on_cancel_build);
    // Cancel Build is created disabled.
    act_cancel_build->setEnabled(false);
    act_select_template = make_action("Select CapCut &Template...", shortcut_list({"Ctrl+T"}),
                                      &MainWindow::on_select_template);
    act_manage_templates =
        make_action("&Manage CapCut Templates...", {}, &MainWindow::on_manage_templates);
    act_export_capcut = make_action("&Export To CapCut...", shortcut_list({"Ctrl+E"}),
                                    &MainWindow::on_export_capcut);
    // Shortcuts work even where the menu bar is not focused (offscreen, docks floating).
    for (QAction* action : findChildren<QAction*>()) addAction(action);
}

// Relies on the actions from build_actions; the Open Recent submenu is filled right after it is
// created.
void MainWindow::build_menus() {
    QMenu* file = menuBar()->addMenu(t(QString("&File")));
    file->addActions({act_new, act_open, act_save, act_save_as});
    file->addSeparator();
    recent_menu_ = file->addMenu(t(QString("Open &Recent")));
    rebuild_recent_menu();
    file->addSeparator();
    // QMenu::addAction with a receiver creates an action owned by the menu, with no shortcut.
    act_story_builder =
        file->addAction(t(QString("Create Story File...")), this, &MainWindow::on_story_builder);
    file->addSeparator();
    file->addActions({act_select_template, act_manage_templates, act_export_capcut});
    file->addSeparator();
    file->addAction(act_cancel_build);
    file->addSeparator();
    file->addAction(act_quit);

    QMenu* edit = menuBar()->addMenu(t(QString("&Edit")));
    edit->addActions({act_undo, act_redo});
    edit->addSeparator();
    edit->addActions({act_delete, act_duplicate});

    QMenu* playback = menuBar()->addMenu(t(QString("&Playback")));
    playback->addActions({act_play, act_stop, act_prev_scene, act_next_scene});
    playback->addSeparator();
    playback->addActions(
        {act_shuttle_reverse, act_shuttle_pause, act_shuttle_forward, act_go_start, act_go_end});

    QMenu* view = menuBar()->addMenu(t(QString("&View")));
    view->addActions({act_zoom_in, act_zoom_out, act_zoom_fit, act_find});
    view->addSeparator();
    // Each dock's toggle action shows or hides that dock and carries its title as text.
    for (QDockWidget* dock :
         {explorer_dock_, stats_dock_, search_dock_, inspector_dock_, console_dock_})
        view->addAction(dock->toggleViewAction());
    view->addSeparator();
    QMenu* language = view->addMenu(t(QString("Language")));
    // The exclusive group unchecks the other language when one is chosen.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const auto add_language = [&](const char* label, const char* code) {
        QAction* action = language->addAction(QString::fromUtf8(label));
        action->setMenuRole(QAction::NoRole);
        action->setCheckable(true);
        // The starting check follows current_language(): with "en" only English is checked.
        action->setChecked(current_language() == code);
        action->setData(QString(code));
        group->addAction(action);
        // code points at a string literal, so capturing the pointer stays valid; the slot receives
        // it converted to QString.
        connect(action, &QAction::triggered, this, [this, code] { on_language_changed(code); });
        return action;
    };
    act_lang_tr = add_language("Türkçe", "tr");
    act_lang_en = add_language("English", "en");

    // Review actions are built after the View menu and before the Help menu is added to the bar.
    build_review_actions();

    QMenu* help = menuBar()->addMenu(t(QString("&Help")));
    act_guide = make_action("User Guide", shortcut_list({QKeySequence::HelpContents}), nullptr);
    connect(act_guide, &QAction::triggered, this, [this] { help_->open_user_guide(this); });
    act_tutorial = make_action("Watch the tutorial", {}, nullptr);
    connect(act_tutorial, &QAction::triggered, this, [this] { help_->open_tutorial(this); });
    act_welcome = make_action("Welcome", {}, nullptr);
    connect(act_welcome, &QAction::triggered, this, [this] { show_welcome(true); });
    act_about = make_action("About", {}, nullptr);
    connect(act_about, &QAction::triggered, this, [this] { help_->show_about(this); });
    // AboutRole lets the platform place About where it expects it.
    act_about->setMenuRole(QAction::AboutRole);
    act_check_updates = make_action("Check for Updates...", {}, &MainWindow::on_check_updates);
    act_demo = make_action("Open sample project", {}, &MainWindow::on_open_demo);
    act_licenses = make_action("Third-party licenses", {}, nullptr);
    connect(act_licenses, &QAction::triggered, this, [this] { help_->open_notices(this); });
    help->addActions({act_guide, act_tutorial, act_welcome});
    help->addSeparator();
    help->addActions({act_about, act_check_updates, act_demo, act_licenses});
}

// A fixed toolbar, named so that saveState and restoreState can identify it.
void MainWindow::build_toolbar() {
    auto* bar = new QToolBar("Main", this);
    bar->setObjectName("mainToolbar");
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);

    build_button_ = new QPushButton(t(QString("BUILD TIMELINE")), bar);
    build_button_->setObjectName("buildButton");
    connect(build_button_, &QPushButton::clicked, this, &MainWindow::on_build);
    bar->addWidget(build_button_);
    cancel_build_button_ = new QPushButton(t(QString("Cancel")), bar);
    cancel_build_button_->setToolTip(t(QString("Cancel Build")));
    connect(cancel_build_button_, &QPushButton::clicked, this, &MainWindow::on_cancel_build);
    // The action returned for the widget controls its visibility in the toolbar; the cancel button
    // starts hidden.
    cancel_build_slot_ = bar->addWidget(cancel_build_button_);
    cancel_build_slot_->setVisible(false);

    bar->addSeparator();
    bar->addActions({act_play, act_stop, act_prev_scene, act_next_scene});
    bar->addSeparator();
    bar->addActions({act_undo, act_redo});
    bar->addSeparator();

    template_button_ = new QPushButton(t(QString("Choose Template")), bar);
    connect(template_button_, &QPushButton::clicked, this, &MainWindow::on_manage_templates);
    bar->addWidget(template_button_);
    export_button_ = new QPushButton(t(QString("EXPORT TO CAPCUT")), bar);
    // Shares the object name "buildButton" with the build button, so rules keyed to that name
    // apply to both.
    export_button_->setObjectName("buildButton");
    connect(export_button_, &QPushButton::clicked, this, &MainWindow::on_export_capcut);
    bar->addWidget(export_button_);

    // An expanding spacer pushes the brand label to the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* brand = new QLabel(bar);
    brand->setTextFormat(Qt::RichText);
    // Rich text with the program name as %1 and the publisher as %2, separated by a middle dot.
    brand->setText(QString("<span style=\"font-weight:800; font-size:14px; color:#eef0fa;\">%1"
                           "</span>&nbsp;&nbsp;&middot;&nbsp;&nbsp;<span style=\"color:#b9a7ff; "
                           "font-weight:600;\">%2</span>")
                       .arg(APP_NAME, PUBLISHER));
    brand->setContentsMargins(0, 0, 12, 0);
    brand->setToolTip(PUBLISHER_URL);
    bar->addWidget(brand);
    // The status bar is built from here, so it exists once the toolbar does.
    build_status_bar();
}

void MainWindow::build_status_bar() {
    // The progress bar is hidden at start and keeps a fixed width of 220 pixels in the permanent
    // area.
    progress_ = new QProgressBar(this);
    progress_->setFixedWidth(220);
    progress_->setVisible(false);
    statusBar()->addPermanentWidget(progress_);
    auto* publisher = new QPushButton(QString("</> ") + PUBLISHER, this);
    publisher->setFlat(true);
    publisher->setCursor(Qt::PointingHandCursor);
    publisher->setToolTip(PUBLISHER_URL);
    publisher->setStyleSheet("color: #b9a7ff; font-weight: 600;");
    // Opens PUBLISHER_URL with the desktop's default handler through QDesktopServices.
    connect(publisher, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(PUBLISHER_URL)); });
    statusBar()->addPermanentWidget(publisher);
}

}  // namespace vf
