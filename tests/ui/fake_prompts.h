#pragma once
// Scripted answers for the window's questions and dialogs; records what was shown.
#include <QStringList>
#include <deque>

#include "ui/user_prompts.h"

namespace vf::test {

struct PromptLog {
    std::deque<UnsavedAnswer> unsaved_answers;
    std::deque<bool> yes_no_answers;
    std::deque<QString> file_answers;  // for open, save and folder dialogs, in order
    QStringList questions;             // titles of questions asked
    QStringList messages;              // "title|text" of every box shown
    QStringList file_dialogs;          // titles of file dialogs shown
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
    void show_message(QWidget*, MessageKind, const QString& title, const QString& text) override {
        log_.messages << title + "|" + text;
    }
    QString open_file(QWidget*, const QString& title, const QString&) override {
        return file(title);
    }
    QString save_file(QWidget*, const QString& title, const QString&, const QString&) override {
        return file(title);
    }
    QString choose_folder(QWidget*, const QString& title) override { return file(title); }

private:
    template <typename T>
    static T take(std::deque<T>& answers, T fallback) {
        if (answers.empty()) return fallback;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString file(const QString& title) {
        log_.file_dialogs << title;
        return take(log_.file_answers, QString());
    }
    PromptLog& log_;
};

}  // namespace vf::test
