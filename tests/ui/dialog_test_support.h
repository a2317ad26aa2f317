#pragma once
// Widget-test helpers for the dialogs: one QApplication for the executable, buttons found
// by object name and clicked with real mouse events; FakePrompts records what a dialog
// asked of the operating system instead of blocking on a real box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "ui/fake_prompts.h"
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
