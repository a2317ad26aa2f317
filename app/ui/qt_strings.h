#pragma once
// Texts at the widget edge: the core's UTF-8 std::string as Qt's QString, translated texts.
#include <QString>
#include <string>

#include "i18n/i18n.h"

namespace vf {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// An English text of the program's own, in the chosen language.
inline QString tr_text(const char* english) {
    return t(QString::fromUtf8(english));
}

// What a cell or field shows for a value that is missing.
inline const QString DASH = QStringLiteral("—");

}  // namespace vf
