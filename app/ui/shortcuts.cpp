#include "ui/shortcuts.h"

namespace vf {

QList<QKeySequence> shortcut_list(std::initializer_list<ShortcutSpec> specs) {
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

}  // namespace vf
