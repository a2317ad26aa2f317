#include "ui/window/action_registry.h"

#include <QAction>
#include <QUndoStack>
#include <vector>

#include "i18n/i18n.h"
#include "ui/shortcuts.h"

namespace vf {

namespace {

using K = QKeySequence;

struct ActionSpec {
    ActionId id;
    // English, shown translated; a language's own name is shown as written.
    const char* text;
    std::vector<ShortcutSpec> keys;
    QAction::MenuRole role = QAction::NoRole;
    // The interface language the action chooses (checkable), if it is one.
    const char* language = nullptr;
};

// The one table of the window's actions.
const std::vector<ActionSpec>& action_table() {
    static const std::vector<ActionSpec> table = {
        {ActionId::New, "&New Project", {K::New}},
        {ActionId::Open, "&Open Project...", {K::Open}},
        {ActionId::Save, "&Save Project", {K::Save}},
        {ActionId::SaveAs, "Save Project &As...", {K::SaveAs, "Ctrl+Shift+S"}},
        {ActionId::StoryBuilder, "Create Story File...", {}},
        {ActionId::SelectTemplate, "Select CapCut &Template...", {"Ctrl+T"}},
        {ActionId::ManageTemplates, "&Manage CapCut Templates...", {}},
        {ActionId::ExportCapCut, "&Export To CapCut...", {"Ctrl+E"}},
        {ActionId::RenderVideo, "Render &Video...", {}},
        {ActionId::CancelBuild, "Cancel Build", {"Ctrl+."}},
        {ActionId::Quit, "&Quit", {K::Quit, "Ctrl+Q"}, QAction::QuitRole},
        {ActionId::Undo, "&Undo", {K::Undo}},
        {ActionId::Redo, "&Redo", {K::Redo}},
        {ActionId::Delete, "&Delete Clip", {"Backspace", K::Delete}},
        {ActionId::Duplicate, "D&uplicate Clip", {"Ctrl+D"}},
        {ActionId::Play, "Play/Pause", {"Space"}},
        {ActionId::Stop, "Stop", {"S"}},
        {ActionId::PrevScene, "Previous Scene", {"PgUp", "Ctrl+Left", "["}},
        {ActionId::NextScene, "Next Scene", {"PgDown", "Ctrl+Right", "]"}},
        // Shuttle and jumps, as every editor has them.
        {ActionId::ShuttleReverse, "Play Backwards", {"J"}},
        {ActionId::ShuttlePause, "Pause", {"K"}},
        {ActionId::ShuttleForward, "Play Forwards", {"L"}},
        {ActionId::GoStart, "Go to Start", {"Home"}},
        {ActionId::GoEnd, "Go to End", {"End"}},
        {ActionId::ZoomIn, "Zoom In", {K::ZoomIn, "Ctrl+="}},
        {ActionId::ZoomOut, "Zoom Out", {K::ZoomOut}},
        {ActionId::ZoomFit, "Zoom to Fit", {"Ctrl+0"}},
        {ActionId::Find, "Find...", {K::Find}},
        {ActionId::LanguageTurkish, "Türkçe", {}, QAction::NoRole, "tr"},
        {ActionId::LanguageEnglish, "English", {}, QAction::NoRole, "en"},
        {ActionId::NextReview, "Next Cut to Review", {"N"}},
        {ActionId::PrevReview, "Previous Cut to Review", {"Shift+N"}},
        {ActionId::PlayReview, "Play Around Cut", {"P"}},
        {ActionId::AcceptMatch, "Accept Match", {"Ctrl+Return", "Ctrl+Enter"}},
        {ActionId::Guide, "User Guide", {K::HelpContents}},
        {ActionId::Tutorial, "Watch the tutorial", {}},
        {ActionId::Welcome, "Welcome", {}},
        {ActionId::About, "About", {}, QAction::AboutRole},
        {ActionId::CheckUpdates, "Check for Updates...", {}},
        {ActionId::Demo, "Open sample project", {}},
        {ActionId::Licenses, "Third-party licenses", {}},
    };
    return table;
}

QAction* make_action(const ActionSpec& spec, QObject* owner, QUndoStack& undo) {
    const QString text =
        spec.language ? QString::fromUtf8(spec.text) : t(QString::fromUtf8(spec.text));
    QAction* action = nullptr;
    if (spec.id == ActionId::Undo)
        action = undo.createUndoAction(owner, text);
    else if (spec.id == ActionId::Redo)
        action = undo.createRedoAction(owner, text);
    else
        action = new QAction(text, owner);
    action->setMenuRole(spec.role);
    action->setShortcuts(shortcut_list(spec.keys));
    action->setToolTip(ActionRegistry::tooltip(*action));
    if (spec.language) {
        action->setCheckable(true);
        action->setChecked(current_language() == spec.language);
        action->setData(QString::fromUtf8(spec.language));
    }
    return action;
}

}  // namespace

ActionRegistry::ActionRegistry(QObject* owner, QUndoStack& undo) {
    for (const ActionSpec& spec : action_table())
        actions_[static_cast<std::size_t>(spec.id)] = make_action(spec, owner, undo);
}

QAction* ActionRegistry::get(ActionId id) const {
    return actions_[static_cast<std::size_t>(id)];
}

QList<QAction*> ActionRegistry::get(std::initializer_list<ActionId> ids) const {
    QList<QAction*> found;
    for (const ActionId id : ids) found.append(get(id));
    return found;
}

QList<QAction*> ActionRegistry::all() const {
    QList<QAction*> found;
    for (const ActionSpec& spec : action_table()) found.append(get(spec.id));
    return found;
}

QString ActionRegistry::tooltip(const QAction& action) {
    return action.iconText() + shortcut_suffix(action);
}

QString shortcut_suffix(const QAction& action) {
    const QList<QKeySequence> keys = action.shortcuts();
    if (keys.isEmpty()) return {};
    return " (" + keys.front().toString(QKeySequence::NativeText) + ")";
}

}  // namespace vf
