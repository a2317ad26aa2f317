#pragma once
// Every action of the main window, made in one place from one table with its text,
// shortcuts, menu role and tooltip. Menus, the toolbar, the window's shortcut list and
// the tests read the actions here by id; the handlers connect to them.
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <initializer_list>

class QAction;
class QObject;
class QUndoStack;

namespace vf {

enum class ActionId {
    New,
    Open,
    Save,
    SaveAs,
    StoryBuilder,
    SelectTemplate,
    ManageTemplates,
    ExportCapCut,
    RenderVideo,
    CancelBuild,
    Quit,
    Undo,
    Redo,
    Delete,
    Duplicate,
    Play,
    Stop,
    PrevScene,
    NextScene,
    ShuttleReverse,
    ShuttlePause,
    ShuttleForward,
    GoStart,
    GoEnd,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    Find,
    LanguageTurkish,
    LanguageEnglish,
    NextReview,
    PrevReview,
    PlayReview,
    AcceptMatch,
    Guide,
    Tutorial,
    Welcome,
    About,
    CheckUpdates,
    Demo,
    Licenses,
};
inline constexpr std::size_t ACTION_COUNT = static_cast<std::size_t>(ActionId::Licenses) + 1;

class ActionRegistry {
public:
    // Makes every action as a child of `owner`; undo and redo follow `undo`.
    ActionRegistry(QObject* owner, QUndoStack& undo);

    QAction* get(ActionId id) const;
    QList<QAction*> get(std::initializer_list<ActionId> ids) const;
    // In the table's order.
    QList<QAction*> all() const;

    // "Save Project (Ctrl+S)": the action's text with its first shortcut as the desktop
    // writes it; the text alone when it has none.
    static QString tooltip(const QAction& action);

private:
    std::array<QAction*, ACTION_COUNT> actions_{};
};

// " (Ctrl+E)": the action's first shortcut as a tooltip shows it; empty without one.
QString shortcut_suffix(const QAction& action);

}  // namespace vf
