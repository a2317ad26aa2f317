// Renders both cards over a window for a look at them; the picture goes into the build
// folder ("notification_cards.png"). Run under xvfb-run for real fonts and shadows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include "i18n/i18n.h"
#include "support/test_support.h"
#include "ui/updates/notification_cards.h"
#include "widget_app.h"

namespace vf {
namespace {

TEST(CardsScreenshot, BothCardsInTheCorner) {
    test::widget_app();
    set_language("en");
    QMainWindow window;
    window.setStyleSheet("QMainWindow, QLabel#content { background: #14161f; color: #8a90a8; }");
    auto* content = new QLabel("timeline and preview", &window);
    content->setObjectName("content");
    content->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(content);
    window.statusBar()->showMessage("Ready");
    window.resize(1200, 800);
    window.show();

    Message m{"m1",
              "New in this release: automatic scene splitting for plain story files. "
              "Tell us what you think!",
              "",
              "all",
              "Read more",
              "https://velnor.works/news"};
    auto* message = new MessageCard(m, &window);
    message->show();
    auto* update = new UpdateCard("1.3.0", &window);
    update->set_progress(41'000'000, 97'500'000);
    update->show();
    // The update card lies on top; move the message card above it to see both.
    message->move(message->x(), update->y() - message->height() - 12);
    QTest::qWait(50);

    const QImage shot = window.grab().toImage();
    const auto path = test::binary_dir() / "notification_cards.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));
    EXPECT_TRUE(window.rect().contains(update->geometry()));
    EXPECT_TRUE(window.rect().contains(message->geometry()));
}

}  // namespace
}  // namespace vf
