/*
 * Implements the prompt seam with Qt's standard message boxes, file choosers and QDesktopServices.
 * The base class's choosers take their start folder from the stored StartFolders, call the
 * protected ask_* hooks that DialogPrompts supplies, then hand the answer back to StartFolders
 * under the hint's kind. Each box blocks until the user answers, and its button result is turned
 * into the seam's own enum or bool. Boxes that show text from the network are set to plain text.
 */
#include "ui/user_prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "i18n/i18n.h"
#include "shell/app_info.h"

namespace vf {

UnsavedAnswer DialogPrompts::ask_unsaved(QWidget* parent) {
    const auto answer = QMessageBox::question(
        parent, t(QString("Unsaved changes")),
        t(QString("The project has unsaved changes. Save before continuing?")),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // Any answer other than Save or Discard, including closing the box, maps to Cancel.
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    if (answer == QMessageBox::Discard) return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

bool DialogPrompts::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    // Only an explicit Yes gives true; No or closing the box gives false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

UpdateChoice DialogPrompts::ask_update(QWidget* parent, const UpdateOffer& offer) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(t(QString("New version available")));
    // The placeholders are filled in after translation, so with offer.version "2.1" the text reads
    // "... 2.1 is available (you have ...)".
    QString text = t(QString("{app} {version} is available (you have {current})."))
                       .replace("{app}", APP_NAME)
                       .replace("{version}", offer.version)
                       .replace("{current}", APP_VERSION);
    // The notes join the main text rather than the informative text, which Qt shows as
    // rich text with live links whatever the box's text format.
    if (!offer.notes.isEmpty()) text += "\n\n" + offer.notes;
    // Plain text keeps any markup in the manifest's notes from being rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The accept label follows in_place: "Update now" when the program installs the release
    // itself, otherwise "Download".
    QPushButton* accept = box.addButton(t(QString(offer.in_place ? "Update now" : "Download")),
                                        QMessageBox::AcceptRole);
    box.addButton(t(QString("Later")), QMessageBox::RejectRole);
    // The role only places the button; the answer is read from clickedButton, not from the role.
    QPushButton* skip =
        box.addButton(t(QString("Skip this version")), QMessageBox::DestructiveRole);
    box.setDefaultButton(accept);
    box.exec();
    // Any result other than the accept or skip button, including closing the box, falls through to
    // Later.
    if (box.clickedButton() == accept) return UpdateChoice::Accept;
    if (box.clickedButton() == skip) return UpdateChoice::Skip;
    return UpdateChoice::Later;
}

void DialogPrompts::show_message(QWidget* parent, MessageKind kind, const QString& title,
                                 const QString& text) {
    // Each MessageKind value has its own static box, so no default case is needed.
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

void DialogPrompts::show_details(QWidget* parent, MessageKind kind, const QString& title,
                                 const QString& text, const QString& details) {
    QMessageBox box(parent);
    // Information and Warning get their own icons, and anything else gets Critical.
    box.setIcon(kind == MessageKind::Information ? QMessageBox::Information
                : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                 : QMessageBox::Critical);
    box.setWindowTitle(title);
    box.setText(text);
    box.setDetailedText(details);
    box.exec();
}

QString UserPrompts::open_file(QWidget* parent, const QString& title, const QString& filter,
                               const StartHint& hint) {
    // The answer is passed to remember even when it is empty after a cancel, so StartFolders
    // decides what an empty answer means.
    const QString chosen = ask_open_file(parent, title, folders_.start_for(hint), filter);
    folders_.remember(hint.kind, chosen);
    return chosen;
}

QString UserPrompts::save_file(QWidget* parent, const QString& title, const QString& file_name,
                               const QString& filter, const StartHint& hint) {
    // The proposed path is the start folder joined with file_name, and it is the whole path that
    // the save chooser receives.
    const QString proposed = QDir(folders_.start_for(hint)).filePath(file_name);
    const QString chosen = ask_save_file(parent, title, proposed, filter);
    folders_.remember(hint.kind, chosen);
    return chosen;
}

QString UserPrompts::choose_folder(QWidget* parent, const QString& title, const StartHint& hint) {
    const QString chosen = ask_folder(parent, title, folders_.start_for(hint));
    folders_.remember(hint.kind, chosen);
    return chosen;
}

QString DialogPrompts::ask_open_file(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter) {
    // Returns an empty string when the user cancels, as the seam's chooser contract expects.
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString DialogPrompts::ask_save_file(QWidget* parent, const QString& title, const QString& proposed,
                                     const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

QString DialogPrompts::ask_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

// The desktop's handler through Qt rather than a command line built from the path: a path
// is never read as options of an external program.
bool DialogPrompts::open_path(const QString& path) {
    // fromLocalFile turns the path into a file URL, so the handler receives a local file rather
    // than text parsed as a web address.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DialogPrompts::open_url(const QString& url) {
    // The text is parsed as given, without the local-file conversion that open_path does.
    return QDesktopServices::openUrl(QUrl(url));
}

bool DialogPrompts::confirm_link(QWidget* parent, const QString& url) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(t(QString("Open web page")));
    box.setTextFormat(Qt::PlainText);
    // The address sits on its own line as plain text, so it is shown literally rather than as a
    // link.
    box.setText(t(QString("Open this address in your browser?")) + "\n\n" + url);
    QPushButton* open = box.addButton(t(QString("Open")), QMessageBox::AcceptRole);
    box.addButton(t(QString("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.exec();
    // True only when Open was clicked; Cancel or closing the box gives false.
    return box.clickedButton() == open;
}

}  // namespace vf
