#include "ui/user_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "i18n/i18n.h"

namespace vf {

UnsavedAnswer DialogPrompts::ask_unsaved(QWidget* parent) {
    const auto answer = QMessageBox::question(
        parent, t(QString("Unsaved changes")),
        t(QString("The project has unsaved changes. Save before continuing?")),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    if (answer == QMessageBox::Discard) return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

bool DialogPrompts::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void DialogPrompts::show_message(QWidget* parent, MessageKind kind, const QString& title,
                                 const QString& text) {
    switch (kind) {
        case MessageKind::Information:
            QMessageBox::information(parent, title, text);
            break;
        case MessageKind::Warning:
            QMessageBox::warning(parent, title, text);
            break;
        case MessageKind::Critical:
            QMessageBox::critical(parent, title, text);
            break;
    }
}

QString DialogPrompts::open_file(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString DialogPrompts::save_file(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

QString DialogPrompts::choose_folder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

}  // namespace vf
