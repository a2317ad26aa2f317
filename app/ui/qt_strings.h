#pragma once
// Conversions between the core's UTF-8 std::string and Qt's QString at the widget edge.
#include <QString>
#include <string>

namespace vf {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace vf
