#pragma once
// The window's menu bar, toolbar and status bar, laid out from the action registry. The
// widgets the handlers drive are handed back; connecting them is the window's job.
#include <QList>

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;

namespace vf {

class ActionRegistry;
class UserPrompts;

struct WindowBars {
    QMenu* recent_menu = nullptr;
    QPushButton* build_button = nullptr;
    QPushButton* cancel_build_button = nullptr;
    // The toolbar's place of the cancel button: shown only while a build runs.
    QAction* cancel_build_slot = nullptr;
    QPushButton* template_button = nullptr;
    QPushButton* export_button = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* review_label = nullptr;
};

// `docks`: the panels the View menu shows and hides, in order.
WindowBars build_window_bars(QMainWindow& window, const ActionRegistry& actions,
                             const QList<QDockWidget*>& docks, UserPrompts& prompts);

}  // namespace vf
