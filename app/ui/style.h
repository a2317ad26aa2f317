#pragma once
// The program's one dark editor theme: Fusion style, a dark palette and an application-wide
// style sheet. Panels and dialogs add small local sheets on top for their own widgets.
#include <QString>

class QApplication;

namespace vf {

namespace theme {
inline constexpr const char* BG = "#1e1f24";
inline constexpr const char* BG_PANEL = "#26272e";
inline constexpr const char* BG_INPUT = "#2e3038";
inline constexpr const char* BORDER = "#3a3c46";
inline constexpr const char* TEXT = "#d8dae2";
inline constexpr const char* TEXT_DIM = "#8a8d99";
inline constexpr const char* ACCENT = "#4f8cff";
inline constexpr const char* ACCENT_HOVER = "#6ba1ff";
inline constexpr const char* SELECTION = "#3d5a99";
}  // namespace theme

// The application-wide style sheet.
QString dark_qss();

void apply_dark_theme(QApplication& app);

}  // namespace vf
