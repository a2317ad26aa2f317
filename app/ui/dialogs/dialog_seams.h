#pragma once
// The operating-system conversations a dialog has (file choosers, message boxes, opening a
// folder in the file manager) behind replaceable functions, so tests drive the dialogs
// through their buttons without a blocking window or a file manager popping up.
#include <QString>
#include <functional>

class QWidget;

namespace vf {

struct DialogSeams {
    // Returns the chosen folder, or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>
        choose_folder;
    // Returns the chosen file, or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filter)>
        choose_save_file;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> inform;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;
    // Opens a local folder or file with the desktop's handler; false when that failed.
    std::function<bool(const QString& path)> open_path;
    // Opens a web address in the desktop's browser; false when that failed.
    std::function<bool(const QString& url)> open_url;

    // Qt's own dialogs and QDesktopServices.
    static DialogSeams standard();
};

}  // namespace vf
