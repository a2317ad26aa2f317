#pragma once
// Every question, message box, file chooser and desktop hand-off of the window, its
// dialogs and the background checks goes through this one seam, so tests answer them
// without a modal box, a file manager or a browser ever opening.
#include <QString>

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

    // Choosers return an empty text when the user cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                              const QString& filter) = 0;
    // `start`: the folder the chooser opens in; empty for the platform's choice.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start) = 0;

    // A local folder or file opened with the desktop's handler; false when that failed.
    virtual bool open_path(const QString& path) = 0;
    // A web address opened in the desktop's browser; false when that failed.
    virtual bool open_url(const QString& url) = 0;
    // Shows an address that came from the network and asks whether to open it; true
    // when the user agreed.
    virtual bool confirm_link(QWidget* parent, const QString& url) = 0;
};

// Qt's standard boxes and dialogs, and QDesktopServices.
class DialogPrompts : public UserPrompts {
public:
    UnsavedAnswer ask_unsaved(QWidget* parent) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    UpdateChoice ask_update(QWidget* parent, const UpdateOffer& offer) override;
    void show_message(QWidget* parent, MessageKind kind, const QString& title,
                      const QString& text) override;
    QString open_file(QWidget* parent, const QString& title, const QString& filter) override;
    QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) override;
    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override;
    bool open_path(const QString& path) override;
    bool open_url(const QString& url) override;
    bool confirm_link(QWidget* parent, const QString& url) override;
};

}  // namespace vf
