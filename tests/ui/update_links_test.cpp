// What the update manifest and the announcement feed say reaches the user only as text:
// markup is shown literally, and an address opens only when it is https:// on the maker's
// host and the user has seen it and agreed. The manifest is not signed, so it is written
// here as an attacker would.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>

#include "i18n/i18n.h"
#include "ui/fake_prompts.h"
#include "ui/updates/background_checks.h"
#include "updates/version_check.h"
#include "widget_app.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

constexpr const char* HOSTILE_NOTES =
    "<h1 style='color:red'>URGENT security fix</h1>"
    "<a href='file:///C:/Windows/System32/cmd.exe'>Install the fix</a>";
// The address the mac check must yield in place of the manifest's own mac entry, which names a
// different host.
constexpr const char* OWN_PAGE = "https://velnor.works/indir/fenzo-mac.html";

// Qt's real boxes and dialogs; only the hand-off to the browser is recorded instead.
class RecordingDialogs : public DialogPrompts {
public:
    // Records the address in place of launching a browser and reports success, so the test can
    // tell whether an address got past the confirmation box.
    bool open_url(const QString& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QString> opened;
};

// Answers the message boxes the real prompts open, in order, from inside their own event
// loops; a box nobody expected is counted and closed.
class BoxScript {
public:
    using Step = std::function<void(QMessageBox&)>;
    // Polls every 5 ms. The timer keeps firing inside the nested event loop of a modal box, which
    // is how each step reaches a box opened by a blocking call.
    explicit BoxScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        timer_.callOnTimeout([this] { poll(); });
        timer_.start(5);
    }
    int unexpected = 0;
    bool finished() const { return steps_.empty(); }

private:
    void poll() {
        // Only a QMessageBox that is the active modal widget counts. Remembering the last box
        // handled stops a box still open on the next tick from taking a second step.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_) return;
        last_ = box;
        // A box with no step left is rejected so the blocking call returns, and counted so the
        // test can fail on it.
        if (steps_.empty()) {
            ++unexpected;
            box->reject();
            return;
        }
        // The step leaves the deque before it runs, because its click may open the next box and
        // re-enter poll from that box's event loop while this call is still on the stack.
        const Step step = std::move(steps_.front());
        steps_.pop_front();
        step(*box);
    }
    QTimer timer_;
    QPointer<QMessageBox> last_;
    std::deque<Step> steps_;
};

// Matches the button text exactly. When nothing matches, the failure is recorded and the box
// rejected so the waiting call still returns.
void click(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    box.reject();
}

// Every label of the box that shows `needle`; each must show it as plain text.
QStringList plain_labels_showing(const QMessageBox& box, const QString& needle) {
    QStringList texts;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().contains(needle)) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts << label->text();
    }
    return texts;
}

class UpdateLinks : public ::testing::Test {
protected:
    // English makes the button texts match the literals clicked. Self-update is turned off, no
    // other modal widget is reported, and the allowed link hosts come from the default settings.
    void SetUp() override {
        set_language("en");
        config = std::make_unique<ConfigManager>(fs::path(tmp.path().toStdString()));
        hooks.self_update_supported = [] { return false; };
        hooks.active_modal = []() -> QWidget* { return nullptr; };
        hooks.link_hosts = UpdateSettings::defaults().allowed_hosts;
        window.show();
    }
    // Replaces any earlier BackgroundChecks, so each test binds one to the prompts it inspects.
    BackgroundChecks& checks(UserPrompts& prompts) {
        checks_ = std::make_unique<BackgroundChecks>(&window, *config, prompts, hooks);
        return *checks_;
    }

    // Members are built in declaration order, so this runs before the QMainWindow below, which
    // needs the QApplication that widget_app creates.
    bool app_ready_ = (test::widget_app(), true);
    QTemporaryDir tmp;
    std::unique_ptr<ConfigManager> config;
    QMainWindow window;
    BackgroundCheckHooks hooks;
    std::unique_ptr<BackgroundChecks> checks_;
};

TEST_F(UpdateLinks, HostileManifestIsShownLiterallyAndItsPageRefused) {
    const WebJson manifest = {{"version", "99.0.0"},
                              {"notes", HOSTILE_NOTES},
                              {"mac", "https://velnor-works.example/fenzo.html"},
                              {"windows", "file:///C:/Windows/System32/cmd.exe"}};
    const UpdateSettings settings = UpdateSettings::defaults();
    const JsonFetch fetch = [&](const std::string&, double) { return manifest; };
    const std::optional<UpdateInfo> info = check_for_update(settings, "1.0.0", fetch, "mac");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->url, OWN_PAGE);
    EXPECT_EQ(check_for_update(settings, "1.0.0", fetch, "windows")->url,
              settings.default_pages.at("windows"));

    RecordingDialogs dialogs;
    BackgroundChecks& background = checks(dialogs);
    QStringList offered;
    QStringList confirmed;
    const auto offer_then_download = [&](QMessageBox& box) {
        offered = plain_labels_showing(box, "URGENT");
        click(box, "Download");
    };
    // First the user cancels once the address is shown, then agrees.
    BoxScript script({offer_then_download,
                      [&](QMessageBox& box) {
                          // The confirmation box must show the exact address before anything is
                          // opened.
                          confirmed = plain_labels_showing(box, OWN_PAGE);
                          click(box, "Cancel");
                      },
                      offer_then_download, [](QMessageBox& box) { click(box, "Open"); }});
    // on_update_checked blocks while the boxes run. When it returns, the first offer and the
    // cancelled confirmation are both done, so nothing may have been opened yet.
    background.on_update_checked(info, true);
    ASSERT_EQ(offered.size(), 1);
    // The notes follow the offer's own text after a blank line, unchanged.
    EXPECT_TRUE(offered[0].endsWith(QString("\n\n") + HOSTILE_NOTES)) << offered[0].toStdString();
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_TRUE(dialogs.opened.empty());
    // Second round: the offer is accepted again and the confirmation answered with Open, the only
    // path that reaches open_url.
    background.on_update_checked(info, true);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(dialogs.opened, std::vector<QString>{OWN_PAGE});
}

TEST_F(UpdateLinks, OnlyHttpsPagesOnTheMakersHostAreEverOffered) {
    test::PromptLog log;
    test::FakePrompts prompts(log);
    BackgroundChecks& background = checks(prompts);
    // Each address breaks a different part of the rule: scheme, host suffix, user info before the
    // host, host only in the query, trailing dot, script scheme, network share, empty.
    for (const char* page :
         {"file:///C:/Windows/System32/cmd.exe", "http://velnor.works/indir/fenzo-mac.html",
          "https://velnor.works.evil.test/", "https://velnor.works@evil.test/",
          "https://evil.test/?velnor.works", "https://velnor.works./", "javascript:alert(1)",
          "\\\\share\\setup.exe", ""}) {
        // One Accept per round, so a withheld link cannot come from a missing answer.
        log.update_answers = {UpdateChoice::Accept};
        background.on_update_checked(UpdateInfo{"99.0.0", page, "", std::nullopt}, true);
    }
    // The offer is still made for all nine pages; only the link confirmation and the opening are
    // withheld.
    EXPECT_EQ(log.update_offers.size(), 9);
    EXPECT_TRUE(log.links_shown.isEmpty()) << log.links_shown.join(' ').toStdString();
    EXPECT_TRUE(log.opened.empty());
}

TEST_F(UpdateLinks, AnnouncementLinksOffTheMakersHostAreDropped) {
    test::PromptLog log;
    test::FakePrompts prompts(log);
    BackgroundChecks& background = checks(prompts);
    // A link off the maker's host still yields a card, only without its link button.
    background.on_messages({Message{"m1", "News", "", "all", "Read", "https://evil.test/"}});
    ASSERT_TRUE(background.message_card());
    EXPECT_FALSE(background.message_card()->findChild<QPushButton*>("messageLinkButton"));
    background.message_card()->dismiss();

    // One yes for the confirmation that the link click asks for.
    log.link_answers = {true};
    background.on_messages(
        {Message{"m2", "News", "", "all", "Terms &conditions", "https://velnor.works/terms"}});
    ASSERT_TRUE(background.message_card());
    auto* link = background.message_card()->findChild<QPushButton*>("messageLinkButton");
    ASSERT_TRUE(link);
    // The feed's "&" is shown, not taken as a keyboard shortcut.
    EXPECT_TRUE(QKeySequence::mnemonic(link->text()).isEmpty());
    // Clicking shows the address first and opens it only after that yes.
    link->click();
    EXPECT_EQ(log.links_shown, QStringList{"https://velnor.works/terms"});
    EXPECT_EQ(log.opened, std::vector<QString>{"https://velnor.works/terms"});
}

}  // namespace
}  // namespace vf
