#pragma once
// Widget-test helpers for the dialogs: one QApplication for the executable, buttons found
// by object name and clicked with real mouse events, and seams that record what a dialog
// asked of the operating system instead of blocking on a real box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "ui/dialogs/dialog_seams.h"
#include "ui/widget_app.h"

namespace vf::test {

template <typename T = QWidget>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no child named " << name;
    return found;
}

inline void click(QWidget& parent, const char* name) {
    auto* button = child<QAbstractButton>(parent, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

struct SeamLog {
    struct Box {
        std::string kind;
        QString title;
        QString text;
    };
    std::vector<Box> boxes;
    std::vector<QString> opened;
    QString folder_answer;
    QString save_answer;
    QString last_proposed;
};

// Seams answering from `log` and recording into it; `log` must outlive the dialog.
inline DialogSeams recording_seams(SeamLog& log) {
    DialogSeams seams;
    seams.choose_folder = [&log](QWidget*, const QString&, const QString&) {
        return log.folder_answer;
    };
    seams.choose_save_file = [&log](QWidget*, const QString&, const QString& proposed,
                                    const QString&) {
        log.last_proposed = proposed;
        return log.save_answer;
    };
    seams.inform = [&log](QWidget*, const QString& title, const QString& text) {
        log.boxes.push_back({"information", title, text});
    };
    seams.warn = [&log](QWidget*, const QString& title, const QString& text) {
        log.boxes.push_back({"warning", title, text});
    };
    seams.open_path = [&log](const QString& path) {
        log.opened.push_back(path);
        return true;
    };
    seams.open_url = [&log](const QString& url) {
        log.opened.push_back(url);
        return true;
    };
    return seams;
}

// Every test starts in English; a test that switches language switches back.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_widget_app();
        set_language("en");
    }
    void TearDown() override { set_language("en"); }
};

}  // namespace vf::test
