#pragma once
// Scripted answers for every question, box, chooser and desktop call of the window, its
// dialogs and the background checks; records what was shown and opened.
#include <QStringList>
#include <deque>
#include <vector>

#include "ui/user_prompts.h"

namespace vf::test {

struct PromptLog {
    struct Box {
        MessageKind kind;
        QString title;
        QString text;
        QString details;  // behind the box's "Details" button
    };
    // Answers, taken in order; none left answers Cancel, No, Later or a cancelled chooser.
    std::deque<UnsavedAnswer> unsaved_answers;
    std::deque<bool> yes_no_answers;
    std::deque<UpdateChoice> update_answers;
    std::deque<QString> file_answers;  // for open, save and folder choosers, in order
    std::deque<bool> link_answers;
    bool desktop_opens = true;  // false: as on a machine with no browser or file manager
    // What was asked and shown.
    QStringList questions;        // titles of questions asked
    std::vector<Box> boxes;       // every message box
    QStringList file_dialogs;     // titles of choosers shown
    QString last_proposed;        // proposed file or start folder of the last chooser
    QStringList update_offers;    // "1.3.0", or "1.3.0 in place"
    std::vector<QString> opened;  // paths and addresses handed to the desktop
    QStringList links_shown;      // addresses the user was asked to confirm
};

class FakePrompts : public UserPrompts {
public:
    explicit FakePrompts(PromptLog& log) : log_(log) {}

    UnsavedAnswer ask_unsaved(QWidget*) override {
        log_.questions << "Unsaved changes";
        return take(log_.unsaved_answers, UnsavedAnswer::Cancel);
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString&) override {
        log_.questions << title;
        return take(log_.yes_no_answers, false);
    }
    UpdateChoice ask_update(QWidget*, const UpdateOffer& offer) override {
        log_.update_offers << offer.version + (offer.in_place ? " in place" : "");
        return take(log_.update_answers, UpdateChoice::Later);
    }
    void show_message(QWidget*, MessageKind kind, const QString& title,
                      const QString& text) override {
        log_.boxes.push_back({kind, title, text, QString()});
    }
    void show_details(QWidget*, MessageKind kind, const QString& title, const QString& text,
                      const QString& details) override {
        log_.boxes.push_back({kind, title, text, details});
    }
    bool open_path(const QString& path) override {
        log_.opened.push_back(path);
        return log_.desktop_opens;
    }
    bool open_url(const QString& url) override {
        log_.opened.push_back(url);
        return log_.desktop_opens;
    }
    bool confirm_link(QWidget*, const QString& url) override {
        log_.links_shown << url;
        return take(log_.link_answers, false);
    }

protected:
    QString ask_open_file(QWidget*, const QString& title, const QString& start,
                          const QString&) override {
        return file(title, start);
    }
    QString ask_save_file(QWidget*, const QString& title, const QString& proposed,
                          const QString&) override {
        return file(title, proposed);
    }
    QString ask_folder(QWidget*, const QString& title, const QString& start) override {
        return file(title, start);
    }

private:
    template <typename T>
    static T take(std::deque<T>& answers, T fallback) {
        if (answers.empty()) return fallback;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString file(const QString& title, const QString& proposed) {
        log_.file_dialogs << title;
        log_.last_proposed = proposed;
        return take(log_.file_answers, QString());
    }
    PromptLog& log_;
};

}  // namespace vf::test
