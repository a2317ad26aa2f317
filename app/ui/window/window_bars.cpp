#include "ui/window/window_bars.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "ui/user_prompts.h"
#include "ui/window/action_registry.h"

namespace vf {

namespace {

using A = ActionId;

void build_menus(QMainWindow& window, const ActionRegistry& actions,
                 const QList<QDockWidget*>& docks, WindowBars& bars) {
    QMenuBar* menus = window.menuBar();
    QMenu* file = menus->addMenu(t(QString("&File")));
    file->addActions(actions.get({A::New, A::Open, A::Save, A::SaveAs}));
    file->addSeparator();
    bars.recent_menu = file->addMenu(t(QString("Open &Recent")));
    file->addSeparator();
    file->addAction(actions.get(A::StoryBuilder));
    file->addSeparator();
    file->addActions(
        actions.get({A::SelectTemplate, A::ManageTemplates, A::ExportCapCut, A::RenderVideo}));
    file->addSeparator();
    file->addAction(actions.get(A::CancelBuild));
    file->addSeparator();
    file->addAction(actions.get(A::Quit));

    QMenu* edit = menus->addMenu(t(QString("&Edit")));
    edit->addActions(actions.get({A::Undo, A::Redo}));
    edit->addSeparator();
    edit->addActions(actions.get({A::Delete, A::Duplicate}));

    QMenu* playback = menus->addMenu(t(QString("&Playback")));
    playback->addActions(actions.get({A::Play, A::Stop, A::PrevScene, A::NextScene}));
    playback->addSeparator();
    playback->addActions(
        actions.get({A::ShuttleReverse, A::ShuttlePause, A::ShuttleForward, A::GoStart, A::GoEnd}));

    QMenu* view = menus->addMenu(t(QString("&View")));
    view->addActions(actions.get({A::ZoomIn, A::ZoomOut, A::ZoomFit, A::Find}));
    view->addSeparator();
    for (QDockWidget* dock : docks) view->addAction(dock->toggleViewAction());
    view->addSeparator();
    QMenu* language = view->addMenu(t(QString("Language")));
    auto* group = new QActionGroup(&window);
    group->setExclusive(true);
    for (QAction* action : actions.get({A::LanguageTurkish, A::LanguageEnglish})) {
        group->addAction(action);
        language->addAction(action);
    }

    QMenu* review = menus->addMenu(t(QString("&Review")));
    review->addActions(actions.get({A::NextReview, A::PrevReview, A::PlayReview}));
    review->addSeparator();
    review->addAction(actions.get(A::AcceptMatch));

    QMenu* help = menus->addMenu(t(QString("&Help")));
    help->addActions(actions.get({A::Guide, A::Tutorial, A::Welcome}));
    help->addSeparator();
    help->addActions(actions.get({A::About, A::CheckUpdates, A::Demo, A::Licenses}));
}

QPushButton* add_button(QToolBar* bar, const char* text, const char* object_name = nullptr) {
    auto* button = new QPushButton(t(QString(text)), bar);
    if (object_name) button->setObjectName(object_name);
    bar->addWidget(button);
    return button;
}

void build_toolbar(QMainWindow& window, const ActionRegistry& actions, WindowBars& bars) {
    auto* bar = new QToolBar("Main", &window);
    bar->setObjectName("mainToolbar");
    bar->setMovable(false);
    window.addToolBar(Qt::TopToolBarArea, bar);

    bars.build_button = add_button(bar, "BUILD TIMELINE", "buildButton");
    bars.build_button->setToolTip(
        t(QString("Place every image on the narration where its scene is spoken")));
    bars.cancel_build_button = new QPushButton(t(QString("Cancel")), bar);
    bars.cancel_build_button->setToolTip(ActionRegistry::tooltip(*actions.get(A::CancelBuild)));
    bars.cancel_build_slot = bar->addWidget(bars.cancel_build_button);
    bars.cancel_build_slot->setVisible(false);

    bar->addSeparator();
    bar->addActions(actions.get({A::Play, A::Stop, A::PrevScene, A::NextScene}));
    bar->addSeparator();
    bar->addActions(actions.get({A::Undo, A::Redo}));
    bar->addSeparator();
    bars.template_button = add_button(bar, "Choose Template");
    bars.template_button->setToolTip(t(QString("Choose the CapCut template the export copies")));
    bars.export_button = add_button(bar, "EXPORT TO CAPCUT", "buildButton");
    // The button does what the menu action does; its tip names the same shortcut.
    bars.export_button->setToolTip(t(QString("Write the timeline into a new CapCut draft")) +
                                   shortcut_suffix(*actions.get(A::ExportCapCut)));

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* brand = new QLabel(bar);
    brand->setTextFormat(Qt::RichText);
    brand->setText(QString("<span style=\"font-weight:800; font-size:14px; color:#eef0fa;\">%1"
                           "</span>&nbsp;&nbsp;&middot;&nbsp;&nbsp;<span style=\"color:#b9a7ff; "
                           "font-weight:600;\">%2</span>")
                       .arg(APP_NAME, PUBLISHER));
    brand->setContentsMargins(0, 0, 12, 0);
    brand->setToolTip(PUBLISHER_URL);
    bar->addWidget(brand);
}

void build_status_bar(QMainWindow& window, WindowBars& bars, UserPrompts& prompts) {
    QStatusBar* status = window.statusBar();
    bars.review_label = new QLabel(&window);
    bars.review_label->setVisible(false);
    status->addPermanentWidget(bars.review_label);
    bars.progress = new QProgressBar(&window);
    bars.progress->setFixedWidth(220);
    bars.progress->setVisible(false);
    status->addPermanentWidget(bars.progress);
    auto* publisher = new QPushButton(QString("</> ") + PUBLISHER, &window);
    publisher->setFlat(true);
    publisher->setCursor(Qt::PointingHandCursor);
    publisher->setToolTip(PUBLISHER_URL);
    publisher->setStyleSheet("color: #b9a7ff; font-weight: 600;");
    QObject::connect(publisher, &QPushButton::clicked, &window,
                     [&prompts] { prompts.open_url(QString::fromUtf8(PUBLISHER_URL)); });
    status->addPermanentWidget(publisher);
}

}  // namespace

WindowBars build_window_bars(QMainWindow& window, const ActionRegistry& actions,
                             const QList<QDockWidget*>& docks, UserPrompts& prompts) {
    WindowBars bars;
    build_menus(window, actions, docks, bars);
    build_toolbar(window, actions, bars);
    build_status_bar(window, bars, prompts);
    // Shortcuts work even where the menu bar is not focused (offscreen, docks floating).
    window.addActions(actions.all());
    return bars;
}

}  // namespace vf
