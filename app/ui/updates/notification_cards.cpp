#include "ui/updates/notification_cards.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/qt_strings.h"

namespace vf {

namespace {

QString fill(QString text, const QString& name, const QString& value) {
    return text.replace("{" + name + "}", value);
}

// A title drawn bold in the given colour; the text is escaped because a version comes
// from the manifest.
QString rich_title(const QString& prefix, const QString& text) {
    return "<b>" + (prefix + text).toHtmlEscaped() + "</b>";
}

// A button reads "&" as the mark of its keyboard shortcut; a label from the feed is shown
// as written and takes no shortcut.
QString literal_button_text(QString text) {
    return text.replace('&', "&&");
}

constexpr const char* PROGRESS_STYLE =
    "QProgressBar { background: #12152a; border: 1px solid #2c3150; border-radius: 6px; "
    "height: 12px; max-height: 12px; }"
    "QProgressBar::chunk { border-radius: 5px; background: qlineargradient(x1:0, y1:0, x2:1, "
    "y2:0, stop:0 #7b5cff, stop:1 #ff5c8a); }";

}  // namespace

NotificationCard::NotificationCard(QWidget* window, const char* object_name, const char* border,
                                   int width)
    : QFrame(window), window_(window), layout_(new QVBoxLayout(this)) {
    setObjectName(object_name);
    setStyleSheet(QString("QFrame#%1 { background: #1d2033; border: 1px solid %2; "
                          "border-radius: 14px; }"
                          "QFrame#%1 QLabel { background: transparent; border: none; }")
                      .arg(object_name, border));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 8);
    shadow->setColor(Qt::black);
    setGraphicsEffect(shadow);
    layout_->setContentsMargins(16, 12, 14, 14);
    layout_->setSpacing(8);
    setFixedWidth(width);
    window_->installEventFilter(this);
}

QPushButton* NotificationCard::make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void NotificationCard::reposition() {
    const int content_height =
        layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width()) : sizeHint().height();
    resize(width(), std::max(content_height, minimumSizeHint().height()));
    int bottom = window_->height() - MARGIN;
    if (auto* status = window_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisibleTo(window_)) {
        bottom -= status->height();
    }
    const int x = window_->width() - MARGIN - width();
    const int y = std::max(MARGIN, bottom - height());
    move(x, y);
    raise();
}

void NotificationCard::dismiss() {
    window_->removeEventFilter(this);
    hide();
    emit closed();
    deleteLater();
}

bool NotificationCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) reposition();
    return false;
}

MessageCard::MessageCard(const Message& message, QWidget* window)
    : NotificationCard(window, "messageCard", "#7b5cff", WIDTH),
      url_(QString::fromStdString(message.button_url)) {
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(rich_title("📣 ", tr_text("A message from Velnor")), this);
    title->setTextFormat(Qt::RichText);
    title->setStyleSheet("color: #b9a7ff;");
    auto* close = new QPushButton("✕", this);
    close->setObjectName("cardCloseButton");
    close->setFlat(true);
    close->setFixedSize(26, 26);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(tr_text("Close"));
    close->setStyleSheet(
        "QPushButton { color: #9aa0bd; border: none; background: transparent; font-size: 14px; }"
        "QPushButton:hover { color: white; }");
    connect(close, &QPushButton::clicked, this, &MessageCard::dismiss);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(close);
    body()->addLayout(header);

    auto* text = new QLabel(this);
    text->setObjectName("messageText");
    text->setTextFormat(Qt::PlainText);
    text->setText(QString::fromStdString(message.text));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet("color: #eef0fa; font-size: 14px;");
    body()->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!url_.isEmpty()) {
        const QString label =
            message.button_text.empty()
                ? tr_text("Open")
                : literal_button_text(QString::fromStdString(message.button_text));
        auto* link = make_button(label, this);
        link->setObjectName("messageLinkButton");
        connect(link, &QPushButton::clicked, this, [this] {
            emit link_requested(url_);
            dismiss();
        });
        buttons->addWidget(link);
    }
    auto* thanks = make_button(tr_text("Thanks 😊"), this);
    thanks->setObjectName("buildButton");
    connect(thanks, &QPushButton::clicked, this, &MessageCard::dismiss);
    buttons->addWidget(thanks);
    body()->addLayout(buttons);
    reposition();
}

UpdateCard::UpdateCard(const QString& version, QWidget* window)
    : NotificationCard(window, "updateCard", "#3b82f6", WIDTH), version_(version) {
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::RichText);
    title_->setStyleSheet("color: #9fc6ff;");
    detail_ = new QLabel(this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    detail_->setStyleSheet("color: #cbd0e6;");
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setStyleSheet(PROGRESS_STYLE);
    primary_ = make_button(QString(), this);
    primary_->setObjectName("buildButton");
    secondary_ = make_button(QString(), this);
    secondary_->setObjectName("updateSecondaryButton");
    body()->addWidget(title_);
    body()->addWidget(detail_);
    body()->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(secondary_);
    buttons->addWidget(primary_);
    body()->addLayout(buttons);
    show_downloading();
}

void UpdateCard::set_state(const QString& title, const QString& detail, const QString& primary,
                           const QString& secondary, bool bar_visible) {
    for (const QMetaObject::Connection& c : state_connections_) disconnect(c);
    state_connections_.clear();
    title_->setText(title);
    detail_->setText(detail);
    primary_->setText(primary);
    primary_->setVisible(!primary.isEmpty());
    secondary_->setText(secondary);
    secondary_->setVisible(!secondary.isEmpty());
    bar_->setVisible(bar_visible);
}

void UpdateCard::show_downloading() {
    set_state(rich_title("⬇️ ",
                         fill(tr_text("Downloading Velnor Fenzo {version}"), "version", version_)),
              tr_text("You can keep working while it downloads."), QString(), tr_text("Cancel"),
              true);
    state_connections_.push_back(
        connect(secondary_, &QPushButton::clicked, this, &UpdateCard::cancel_requested));
    reposition();
}

void UpdateCard::show_ready() {
    set_state(rich_title("✅ ", tr_text("Update ready")),
              fill(tr_text(UPDATE_READY_DETAIL), "version", version_),
              tr_text("Restart and update"), tr_text("Later"), false);
    state_connections_.push_back(
        connect(primary_, &QPushButton::clicked, this, &UpdateCard::install_requested));
    state_connections_.push_back(
        connect(secondary_, &QPushButton::clicked, this, &UpdateCard::dismiss));
    reposition();
}

void UpdateCard::show_error() {
    set_state(rich_title("⚠️ ", tr_text("The update could not be downloaded")),
              tr_text("You can download the new version from our website instead."),
              tr_text("Open download page"), tr_text("Close"), false);
    state_connections_.push_back(connect(primary_, &QPushButton::clicked, this, [this] {
        emit page_requested();
        dismiss();
    }));
    state_connections_.push_back(
        connect(secondary_, &QPushButton::clicked, this, &UpdateCard::dismiss));
    reposition();
}

void UpdateCard::set_progress(qint64 done, qint64 total) {
    if (total <= 0) return;
    bar_->setValue(static_cast<int>(1000 * done / total));
    const auto megabytes = [](qint64 bytes) {
        return QString::number(qRound64(static_cast<double>(bytes) / 1e6));
    };
    detail_->setText(
        fill(fill(tr_text("{done} / {total} MB · you can keep working."), "done", megabytes(done)),
             "total", megabytes(total)));
}

}  // namespace vf
