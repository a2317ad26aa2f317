#pragma once
// Translation beyond the current language: Qt's own Turkish catalogue, limited to the texts
// a user sees in widgets and standard dialogs, and t() for a named language. The catalogue also
// translates the errors of Qt's network, file and process classes, and those end up in the
// program's log, which stays English.
#include <QTranslator>
#include <string>
#include <string_view>

namespace vf {

// The lookup of t() for a language other than the current one (a message about switching
// language is best read in the language chosen).
std::string translate_to(std::string_view language, std::string_view english);

class WidgetTextTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Empty (Qt then keeps the English text) for every context but widget ones.
    QString translate(const char* context, const char* source_text,
                      const char* disambiguation = nullptr, int n = -1) const override;
};

// Whether a catalogue context belongs to what the user sees (buttons, dialogs, menus,
// text fields) rather than to the errors of background work.
bool is_widget_text_context(const char* context);

}  // namespace vf
