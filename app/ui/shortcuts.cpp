#include "ui/shortcuts.h"

namespace vf {

QList<QKeySequence> shortcut_list(std::span<const ShortcutSpec> specs) {
    QList<QKeySequence> result;
    const auto add = [&result](const QKeySequence& sequence) {
        if (!sequence.isEmpty() && !result.contains(sequence)) result.append(sequence);
    };
    for (const ShortcutSpec& spec : specs) {
        if (spec.text)
            add(QKeySequence(QString::fromUtf8(spec.text), QKeySequence::PortableText));
        else
            for (const QKeySequence& sequence : QKeySequence::keyBindings(spec.standard))
                add(sequence);
    }
    return result;
}

QList<QKeySequence> shortcut_list(std::initializer_list<ShortcutSpec> specs) {
    return shortcut_list(std::span<const ShortcutSpec>(specs.begin(), specs.size()));
}

}  // namespace vf
