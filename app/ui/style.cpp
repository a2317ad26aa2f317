#include "ui/style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vf {

namespace {

QPalette dark_palette() {
    using namespace theme;
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const char* colour) {
        palette.setColor(QPalette::All, role, QColor(colour));
    };
    set(QPalette::Window, BG);
    set(QPalette::WindowText, TEXT);
    set(QPalette::Base, BG_PANEL);
    set(QPalette::AlternateBase, "#2a2c33");
    set(QPalette::Text, TEXT);
    set(QPalette::Button, BG_INPUT);
    set(QPalette::ButtonText, TEXT);
    set(QPalette::Highlight, SELECTION);
    set(QPalette::HighlightedText, "#ffffff");
    set(QPalette::ToolTipBase, BG_PANEL);
    set(QPalette::ToolTipText, TEXT);
    set(QPalette::PlaceholderText, TEXT_DIM);
    // Disabled text is dimmed in every widget that draws from the palette.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(TEXT_DIM));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(TEXT_DIM));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(TEXT_DIM));
    return palette;
}

}  // namespace

QString dark_qss() {
    using namespace theme;
    QString qss = R"(
QWidget { background-color: @BG; color: @TEXT; font-size: 12px; }
QMainWindow::separator { background: @BORDER; width: 3px; height: 3px; }
QDockWidget::title { background: @BG_PANEL; padding: 5px 8px; border-bottom: 1px solid @BORDER; font-weight: bold; }
QMenuBar { background: @BG_PANEL; border-bottom: 1px solid @BORDER; }
QMenuBar::item:selected, QMenu::item:selected { background: @SELECTION; }
QMenu { background: @BG_PANEL; border: 1px solid @BORDER; }
QToolBar { background: @BG_PANEL; border-bottom: 1px solid @BORDER; spacing: 4px; padding: 3px; }
QToolButton, QPushButton { background: @BG_INPUT; border: 1px solid @BORDER; border-radius: 4px; padding: 4px 10px; }
QToolButton:hover, QPushButton:hover { background: #383b45; border-color: @ACCENT; }
QToolButton:pressed, QPushButton:pressed { background: @SELECTION; }
QToolButton:disabled, QPushButton:disabled { color: @TEXT_DIM; background: @BG_PANEL; }
QPushButton#buildButton { background: @ACCENT; color: white; font-weight: bold; padding: 6px 18px; border: none; }
QPushButton#buildButton:hover { background: @ACCENT_HOVER; }
QPushButton#buildButton:disabled { background: @BORDER; color: @TEXT_DIM; }
QLineEdit, QComboBox, QAbstractSpinBox { background: @BG_INPUT; border: 1px solid @BORDER; border-radius: 4px; padding: 3px 6px; selection-background-color: @SELECTION; }
QAbstractSpinBox { padding-right: 18px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 16px; background: @BG_PANEL; border-left: 1px solid @BORDER; }
QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 4px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 4px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: @SELECTION; }
QAbstractSpinBox::up-arrow { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px solid transparent; border-bottom: 5px solid @TEXT; }
QAbstractSpinBox::down-arrow { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px solid transparent; border-top: 5px solid @TEXT; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { border-bottom-color: @TEXT_DIM; }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { border-top-color: @TEXT_DIM; }
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus { border-color: @ACCENT; }
QComboBox QAbstractItemView { background: @BG_PANEL; border: 1px solid @BORDER; selection-background-color: @SELECTION; }
QTableView, QListWidget, QTreeWidget, QPlainTextEdit { background: @BG_PANEL; border: 1px solid @BORDER; alternate-background-color: #2a2c33; selection-background-color: @SELECTION; selection-color: white; }
QHeaderView::section { background: @BG_INPUT; border: none; border-right: 1px solid @BORDER; border-bottom: 1px solid @BORDER; padding: 4px 6px; }
QScrollBar:vertical { background: @BG; width: 12px; }
QScrollBar:horizontal { background: @BG; height: 12px; }
QScrollBar::handle { background: #4a4d59; border-radius: 4px; min-height: 24px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover { background: #5a5e6d; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QSlider::groove:horizontal { height: 4px; background: @BG_INPUT; border-radius: 2px; }
QSlider::handle:horizontal { background: @ACCENT; width: 12px; margin: -5px 0; border-radius: 6px; }
QStatusBar { background: @BG_PANEL; border-top: 1px solid @BORDER; }
QProgressBar { background: @BG_INPUT; border: 1px solid @BORDER; border-radius: 4px; text-align: center; max-height: 14px; }
QProgressBar::chunk { background: @ACCENT; border-radius: 3px; }
QTabWidget::pane { border: 1px solid @BORDER; }
QTabBar::tab { background: @BG_PANEL; padding: 5px 12px; border: 1px solid @BORDER; border-bottom: none; }
QTabBar::tab:selected { background: @BG_INPUT; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid @BORDER; border-radius: 3px; background: @BG_INPUT; }
QCheckBox::indicator:checked { background: @ACCENT; }
QToolTip { background: @BG_PANEL; color: @TEXT; border: 1px solid @BORDER; }
)";
    // Longer names first, so "@BG" does not eat the start of "@BG_PANEL".
    const std::pair<const char*, const char*> names[] = {{"@BG_PANEL", BG_PANEL},
                                                         {"@BG_INPUT", BG_INPUT},
                                                         {"@BG", BG},
                                                         {"@BORDER", BORDER},
                                                         {"@TEXT_DIM", TEXT_DIM},
                                                         {"@TEXT", TEXT},
                                                         {"@ACCENT_HOVER", ACCENT_HOVER},
                                                         {"@ACCENT", ACCENT},
                                                         {"@SELECTION", SELECTION}};
    for (const auto& [name, colour] : names) qss.replace(name, colour);
    return qss;
}

void apply_dark_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(dark_palette());
    app.setStyleSheet(dark_qss());
}

}  // namespace vf
