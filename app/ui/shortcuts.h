#pragma once
// Shortcut lists for actions: standard keys contribute every binding the platform defines,
// in its order; a portable key string ("Ctrl" is Command on macOS) contributes one.
#include <QKeySequence>
#include <QList>
#include <initializer_list>
#include <span>

namespace vf {

struct ShortcutSpec {
    ShortcutSpec(QKeySequence::StandardKey key) : standard(key) {}
    ShortcutSpec(const char* portable) : text(portable) {}

    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    const char* text = nullptr;
};

// Empty sequences and duplicates are dropped, keeping the first.
QList<QKeySequence> shortcut_list(std::span<const ShortcutSpec> specs);
QList<QKeySequence> shortcut_list(std::initializer_list<ShortcutSpec> specs);

}  // namespace vf
