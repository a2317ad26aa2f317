#pragma once
// Every question, message box and file dialog the window shows goes through this seam,
// so tests answer them without a modal box ever opening.
#include <QString>

class QWidget;

namespace vf {

enum class UnsavedAnswer { Save, Discard, Cancel };
enum class MessageKind { Information, Warning, Critical };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    virtual UnsavedAnswer ask_unsaved(QWidget* parent) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_message(QWidget* parent, MessageKind kind, const QString& title,
                              const QString& text) = 0;
    // An empty text when the user cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                              const QString& filter) = 0;
    virtual QString choose_folder(QWidget* parent, const QString& title) = 0;
};

// Qt's standard boxes and dialogs.
class DialogPrompts : public UserPrompts {
public:
    UnsavedAnswer ask_unsaved(QWidget* parent) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    void show_message(QWidget* parent, MessageKind kind, const QString& title,
                      const QString& text) override;
    QString open_file(QWidget* parent, const QString& title, const QString& filter) override;
    QString save_file(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) override;
    QString choose_folder(QWidget* parent, const QString& title) override;
};

}  // namespace vf
