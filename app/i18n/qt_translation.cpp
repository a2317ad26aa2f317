#include "i18n/qt_translation.h"

#include <array>
#include <string_view>

namespace vf {

namespace {

// The contexts of Qt's catalogue whose texts appear on screen: standard buttons come from
// the platform theme, the rest from the widgets and dialogs of the same names.
constexpr std::array<std::string_view, 34> WIDGET_CONTEXTS = {
    "QAbstractSpinBox", "QApplication",
    "QColorDialog",     "QComboBox",
    "QDialog",          "QDialogButtonBox",
    "QDockWidget",      "QErrorMessage",
    "QFileDialog",      "QFileSystemModel",
    "QFontDialog",      "QGnomeTheme",
    "QInputDialog",     "QKeySequenceEdit",
    "QLineEdit",        "QMdiArea",
    "QMdiSubWindow",    "QMenu",
    "QMessageBox",      "QPlatformTheme",
    "QProgressDialog",  "QScrollBar",
    "QShortcut",        "QTabBar",
    "QToolBar",         "QToolButton",
    "QUndoGroup",       "QUndoModel",
    "QUndoStack",       "QUnicodeControlCharacterMenu",
    "QWhatsThisAction", "QWidgetTextControl",
    "QWizard",          "QSplitter",
};

}  // namespace

bool is_widget_text_context(const char* context) {
    if (!context) return false;
    const std::string_view name(context);
    for (const std::string_view known : WIDGET_CONTEXTS)
        if (name == known) return true;
    return false;
}

QString WidgetTextTranslator::translate(const char* context, const char* source_text,
                                        const char* disambiguation, int n) const {
    if (!is_widget_text_context(context)) return QString();
    return QTranslator::translate(context, source_text, disambiguation, n);
}

}  // namespace vf
