#pragma once
// Small cards floating in the main window's bottom-right corner: one announcement, or
// the progress of an in-app update. They are child widgets drawn over the window's
// content, never dialogs, so the user keeps working while they are shown.
#include <QFrame>
#include <vector>

#include "updates/announcements.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vf {

// What both cards share: frame, shadow, placement in the corner and dismissal.
class NotificationCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int MARGIN = 18;

    void reposition();
    void dismiss();
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void closed();

protected:
    NotificationCard(QWidget* window, const char* object_name, const char* border, int width);
    QVBoxLayout* body() const { return layout_; }
    static QPushButton* make_button(const QString& text, QWidget* parent);

private:
    QWidget* window_;
    QVBoxLayout* layout_;
};

// Every text on it comes from the feed and is shown as plain text; its link button only
// asks for the address to be opened, whoever owns the card decides whether it may be.
class MessageCard : public NotificationCard {
    Q_OBJECT
public:
    static constexpr int WIDTH = 360;
    MessageCard(const Message& message, QWidget* window);

signals:
    void link_requested(const QString& url);

private:
    QString url_;
};

class UpdateCard : public NotificationCard {
    Q_OBJECT
public:
    static constexpr int WIDTH = 380;
    UpdateCard(const QString& version, QWidget* window);

    void set_progress(qint64 done, qint64 total);
    void show_downloading();
    void show_ready();
    void show_error();

    QLabel* title_label() const { return title_; }
    QLabel* detail_label() const { return detail_; }
    QProgressBar* progress_bar() const { return bar_; }
    QPushButton* primary_button() const { return primary_; }
    QPushButton* secondary_button() const { return secondary_; }

signals:
    void cancel_requested();
    void install_requested();
    void page_requested();

private:
    void set_state(const QString& title, const QString& detail, const QString& primary,
                   const QString& secondary, bool bar_visible);

    QString version_;
    QLabel* title_;
    QLabel* detail_;
    QProgressBar* bar_;
    QPushButton* primary_;
    QPushButton* secondary_;
    std::vector<QMetaObject::Connection> state_connections_;
};

}  // namespace vf
