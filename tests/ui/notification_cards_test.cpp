#include "ui/updates/notification_cards.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "i18n/i18n.h"
#include "message_fixtures.h"
#include "widget_app.h"

namespace vf {
namespace {

using test::make_message;

class Cards : public ::testing::Test {
protected:
    void SetUp() override {
        test::widget_app();
        set_language("en");
        window.resize(1000, 700);
        window.statusBar()->showMessage("Ready");
        window.show();
    }

    QPushButton* button(QWidget* card, const QString& text) {
        for (auto* b : card->findChildren<QPushButton*>()) {
            if (b->text() == text && b->isVisibleTo(card)) return b;
        }
        return nullptr;
    }

    // Widgets below need the application object first.
    bool app_ready_ = (test::widget_app(), true);
    QMainWindow window;
};

void expect_in_corner(const QWidget* card, const QMainWindow& window) {
    const int bottom = window.height() - NotificationCard::MARGIN - window.statusBar()->height();
    EXPECT_EQ(card->geometry().right() + 1, window.width() - NotificationCard::MARGIN);
    EXPECT_EQ(card->geometry().bottom() + 1, bottom);
}

TEST_F(Cards, FollowTheCornerAboveTheStatusBarAndNeverAboveTheTopMargin) {
    auto* card = new MessageCard(make_message("m1", "Hello creators"), &window);
    card->show();
    expect_in_corner(card, window);
    EXPECT_EQ(card->width(), MessageCard::WIDTH);
    window.resize(800, 500);
    expect_in_corner(card, window);
    window.statusBar()->hide();
    window.resize(810, 500);
    EXPECT_EQ(card->geometry().bottom() + 1, window.height() - NotificationCard::MARGIN);
    window.resize(700, card->height() + 20);
    EXPECT_EQ(card->y(), NotificationCard::MARGIN);
}

TEST_F(Cards, MessageTextIsPlainAndOnlyThanksWithoutALink) {
    auto* card = new MessageCard(make_message("m1", "<b>bold</b> & <a href='x'>link</a>"), &window);
    card->show();
    auto* text = card->findChild<QLabel*>("messageText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), "<b>bold</b> & <a href='x'>link</a>");
    QStringList visible;
    for (auto* b : card->findChildren<QPushButton*>()) {
        if (b->isVisibleTo(card) && b->objectName() != "cardCloseButton") visible << b->text();
    }
    EXPECT_EQ(visible, QStringList{"Thanks 😊"});
    EXPECT_EQ(button(card, "Thanks 😊")->objectName(), "buildButton");
    QSignalSpy closed(card, &NotificationCard::closed);
    QTest::mouseClick(button(card, "Thanks 😊"), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(Cards, LinkButtonAsksForItsAddressThenCloses) {
    for (const auto& [label, expected] :
         {std::pair<std::string, QString>{"Read more", "Read more"}, {"", "Open"}}) {
        Message m{"m2", "News", "", "all", label, "https://velnor.works/news"};
        auto* card = new MessageCard(m, &window);
        card->show();
        QSignalSpy closed(card, &NotificationCard::closed);
        QSignalSpy asked(card, &MessageCard::link_requested);
        QPushButton* link = button(card, expected);
        ASSERT_TRUE(link) << expected.toStdString();
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.at(0).at(0).toString(), "https://velnor.works/news");
        EXPECT_EQ(closed.count(), 1);
    }
}

TEST_F(Cards, CloseButtonDismissesAndStopsWatchingTheWindow) {
    QPointer<MessageCard> card = new MessageCard(make_message("m1", "x"), &window);
    card->show();
    QSignalSpy closed(card.data(), &NotificationCard::closed);
    QTest::mouseClick(card->findChild<QPushButton*>("cardCloseButton"), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
    window.resize(640, 480);  // a deleted card must not be reached through the filter
}

TEST_F(Cards, UpdateCardStatesButtonsAndProgress) {
    auto* card = new UpdateCard("1.3.0", &window);
    card->show();
    QSignalSpy cancel(card, &UpdateCard::cancel_requested);
    QSignalSpy install(card, &UpdateCard::install_requested);
    QSignalSpy page(card, &UpdateCard::page_requested);
    QSignalSpy closed(card, &NotificationCard::closed);
    EXPECT_EQ(card->width(), UpdateCard::WIDTH);
    EXPECT_TRUE(card->title_label()->text().contains("Downloading Velnor Fenzo 1.3.0"));
    EXPECT_FALSE(card->primary_button()->isVisibleTo(card));
    EXPECT_TRUE(card->progress_bar()->isVisibleTo(card));
    card->set_progress(49'999'999, 100'000'000);
    EXPECT_EQ(card->progress_bar()->value(), 499);
    EXPECT_EQ(card->detail_label()->text(), "50 / 100 MB · you can keep working.");
    card->set_progress(5, 0);
    EXPECT_EQ(card->progress_bar()->value(), 499);
    QTest::mouseClick(card->secondary_button(), Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);

    card->show_ready();
    EXPECT_TRUE(card->title_label()->text().contains("Update ready"));
    EXPECT_TRUE(card->detail_label()->text().contains("as version 1.3.0"));
    EXPECT_FALSE(card->progress_bar()->isVisibleTo(card));
    EXPECT_EQ(card->primary_button()->text(), "Restart and update");
    QTest::mouseClick(card->primary_button(), Qt::LeftButton);
    EXPECT_EQ(install.count(), 1);

    card->show_error();
    QTest::mouseClick(card->primary_button(), Qt::LeftButton);
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    // Earlier states' handlers were disconnected: no second cancel or install.
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(install.count(), 1);
}

TEST_F(Cards, LaterAndCloseOnlyDismiss) {
    for (bool ready : {true, false}) {
        auto* card = new UpdateCard("1.3.0", &window);
        ready ? card->show_ready() : card->show_error();
        QSignalSpy cancel(card, &UpdateCard::cancel_requested);
        QSignalSpy page(card, &UpdateCard::page_requested);
        QSignalSpy closed(card, &NotificationCard::closed);
        EXPECT_EQ(card->secondary_button()->text(), ready ? "Later" : "Close");
        QTest::mouseClick(card->secondary_button(), Qt::LeftButton);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(cancel.count() + page.count(), 0);
    }
}

TEST_F(Cards, VersionFromTheManifestIsNotRenderedAsMarkup) {
    auto* card = new UpdateCard("<img src=x>1.3", &window);
    EXPECT_TRUE(card->title_label()->text().contains("&lt;img src=x&gt;1.3"));
}

}  // namespace
}  // namespace vf
