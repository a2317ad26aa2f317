#pragma once
// Every question, message box, file chooser and desktop hand-off of the window, its
// dialogs and the background checks goes through this one seam, so tests answer them
// without a modal box, a file manager or a browser ever opening.
#include <QString>

#include "shell/start_folders.h"

class QWidget;

namespace vf {

enum class UnsavedAnswer { Save, Discard, Cancel };
enum class MessageKind { Information, Warning, Critical };
enum class UpdateChoice { Accept, Later, Skip };

// A newer release as the question about it presents it.
struct UpdateOffer {
    QString version;
    // From the unsigned manifest: shown as plain text, never as markup or links.
    QString notes;
    // The program can download and install it itself.
    bool in_place = false;
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    virtual UnsavedAnswer ask_unsaved(QWidget* parent) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual UpdateChoice ask_update(QWidget* parent, const UpdateOffer& offer) = 0;
    virtual void show_message(QWidget* parent, MessageKind kind, const QString& title,
                              const QString& text) = 0;
    void inform(QWidget* parent, const QString& title, const QString& text) {
        show_message(parent, MessageKind::Information, title, text);
    }
    void warn(QWidget* parent, const QString& title, const QString& text) {
        show_message(parent, MessageKind::Warning, title, text);
    }
    // A short text with a long one behind a "Details" button.
    virtual void show_details(QWidget* parent, MessageKind kind, const QString& title,
                              const QString& text, const QString& details) = 0;

    // Choosers return an empty text when the user cancelled. Each opens where `hint` says
    // (see StartFolders) and remembers the folder of the answer for the hint's kind.
    QString open_file(QWidget* parent, const QString& title, const QString& filter,
                      const StartHint& hint = {});
    // `file_name` is proposed inside the start folder.
    QString save_file(QWidget* parent, const QString& title, const QString& file_name,
                      const QString& filter, const StartHint& hint = {});
    QString choose_folder(QWidget* parent, const QString& title, const StartHint& hint = {});
    // The last folders used, kept between runs when `folders` has a store.
    void set_start_folders(StartFolders folders) { folders_ = std::move(folders); }

    // A local folder or file opened with the desktop's handler; false when that failed.
    virtual bool open_path(const QString& path) = 0;
    // A web address opened in the desktop's browser; false when that failed.
    virtual bool open_url(const QString& url) = 0;
    // Shows an address that came from the network and asks whether to open it; true
    // when the user agreed.
    virtual bool confirm_link(QWidget* parent, const QString& url) = 0;

protected:
    // The choosers themselves, given the folder to open in (for a save, the whole
    // proposed path).
    virtual QString ask_open_file(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) = 0;
    virtual QString ask_save_file(QWidget* parent, const QString& title, const QString& proposed,
                                  const QString& filter) = 0;
    virtual QString ask_folder(QWidget* parent, const QString& title, const QString& start) = 0;

private:
    StartFolders folders_;
};

// Qt's standard boxes and dialogs, and QDesktopServices.
class DialogPrompts : public UserPrompts {
public:
    UnsavedAnswer ask_unsaved(QWidget* parent) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    UpdateChoice ask_update(QWidget* parent, const UpdateOffer& offer) override;
    void show_message(QWidget* parent, MessageKind kind, const QString& title,
                      const QString& text) override;
    void show_details(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                      const QString& details) override;
    bool open_path(const QString& path) override;
    bool open_url(const QString& url) override;
    bool confirm_link(QWidget* parent, const QString& url) override;

protected:
    QString ask_open_file(QWidget* parent, const QString& title, const QString& start,
                          const QString& filter) override;
    QString ask_save_file(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filter) override;
    QString ask_folder(QWidget* parent, const QString& title, const QString& start) override;
};

}  // namespace vf
