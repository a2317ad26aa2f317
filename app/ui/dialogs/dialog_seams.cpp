#include "ui/dialogs/dialog_seams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace vf {

DialogSeams DialogSeams::standard() {
    DialogSeams seams;
    seams.choose_folder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    seams.choose_save_file = [](QWidget* parent, const QString& title, const QString& proposed,
                                const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    seams.inform = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    seams.warn = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    // The desktop's handler through Qt rather than a command line built from the path: a
    // path is never read as options of an external program.
    seams.open_path = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    seams.open_url = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return seams;
}

}  // namespace vf
