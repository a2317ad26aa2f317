// The welcome dialog's buttons, its start-up box and the window's show-welcome step.
#include "ui/dialogs/welcome_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <memory>

#include "capcut/capcut_test_support.h"
#include "dialog_test_support.h"
#include "shell/config.h"

namespace vf::test {
namespace {

class WelcomeDialogTest : public DialogTest {
protected:
    // Actions that record their key and whether the welcome was still showing.
    WelcomeActions recording(std::initializer_list<const char*> keys) {
        // Each run records whether current_ was visible at the moment of the call, which tells
        // closing before the action from running over the open dialog.
        WelcomeActions actions;
        for (const char* key : keys)
            actions[key] = [this, key] {
                runs_.push_back({key, current_ && current_->isVisible()});
            };
        return actions;
    }

    // Collects the actionKey of every push button that has one, in findChildren order.
    QStringList button_keys(WelcomeDialog& dialog) {
        QStringList keys;
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->property("actionKey").isValid())
                keys << button->property("actionKey").toString();
        return keys;
    }

    struct Run {
        std::string key;
        bool welcome_visible;
    };
    std::vector<Run> runs_;
    WelcomeDialog* current_ = nullptr;
};

TEST_F(WelcomeDialogTest, ShowsOneButtonPerGivenActionInTheFixedOrder) {
    WelcomeDialog all(recording({"video", "story", "guide", "demo"}));
    // The buttons keep a fixed order whatever order the keys are given in, and the build button
    // carries the demo key.
    EXPECT_EQ(button_keys(all), (QStringList{"demo", "story", "guide", "video"}));
    EXPECT_EQ(child<QPushButton>(all, "buildButton")->property("actionKey").toString(), "demo");

    WelcomeDialog without_guide(recording({"video", "demo", "story"}));
    // A key that is not given leaves out its button.
    EXPECT_EQ(button_keys(without_guide), (QStringList{"demo", "story", "video"}));
}

TEST_F(WelcomeDialogTest, ClosesBeforeOpeningSomethingOverTheWindow) {
    struct Case {
        const char* button;
        const char* key;
        bool closes;
    };
    // Demo and story close the dialog as Accepted before their action runs; guide and video run
    // while it stays open.
    const Case cases[] = {{"buildButton", "demo", true},
                          {"welcome_story", "story", true},
                          {"welcome_guide", "guide", false},
                          {"welcome_video", "video", false}};
    for (const auto& c : cases) {
        // Reset per case. current_ points at a dialog that lives only for this iteration, so it is
        // cleared before that dialog is destroyed.
        runs_.clear();
        WelcomeDialog dialog(recording({"demo", "story", "guide", "video"}));
        current_ = &dialog;
        dialog.show();
        click(dialog, c.button);
        ASSERT_EQ(runs_.size(), 1u) << c.key;
        EXPECT_EQ(runs_[0].key, c.key);
        EXPECT_EQ(runs_[0].welcome_visible, !c.closes) << c.key;
        EXPECT_EQ(dialog.isVisible(), !c.closes) << c.key;
        if (c.closes) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.key;
        }
        current_ = nullptr;
    }
}

TEST_F(WelcomeDialogTest, TheStartupBoxIsStoredAfterEveryShowing) {
    TempFolder temp;
    ConfigManager config(temp / "config");
    // A fresh config starts with the welcome shown at start-up.
    ASSERT_TRUE(config.config().show_welcome);
    int shown = 0;

    // Opened from the Help menu (forced), unticked, closed with the window's close button.
    show_welcome(config, {}, true, nullptr, [&](WelcomeDialog& dialog) {
        ++shown;
        EXPECT_TRUE(child<QCheckBox>(dialog, "showAtStartupBox")->isChecked());
        dialog.show();
        QTest::mouseClick(child<QCheckBox>(dialog, "showAtStartupBox"), Qt::LeftButton);
        dialog.close();
    });
    EXPECT_FALSE(config.config().show_welcome);
    EXPECT_FALSE(ConfigManager(temp / "config").config().show_welcome) << "saved to disk";

    // At start-up it is now skipped; forced, it opens with the box unticked.
    show_welcome(config, {}, false, nullptr, [&](WelcomeDialog&) { ++shown; });
    EXPECT_EQ(shown, 1);
    // Ticked again and closed with Get Started; a new ConfigManager on the same folder confirms
    // the change reached disk.
    show_welcome(config, {}, true, nullptr, [&](WelcomeDialog& dialog) {
        ++shown;
        EXPECT_FALSE(dialog.show_on_start());
        child<QCheckBox>(dialog, "showAtStartupBox")->setChecked(true);
        click(dialog, "getStartedButton");
    });
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(ConfigManager(temp / "config").config().show_welcome);
}

}  // namespace
}  // namespace vf::test
