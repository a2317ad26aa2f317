#include "ui/dialogs/welcome_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "shell/config.h"
#include "ui/qt_strings.h"

namespace vf {

namespace {

struct Step {
    const char* number;
    const char* colour;
    const char* heading;
    const char* body;
};

constexpr Step STEPS[] = {
    {"1", "#7b5cff", "Prepare your files",
     "Narration audio, your images/videos and a story.txt. No story.txt? Create one from your "
     "text in seconds."},
    {"2", "#3b82f6", "Build the timeline",
     "Drop the files into the Project Explorer and press BUILD TIMELINE. Each image enters "
     "exactly when it is spoken."},
    {"3", "#10b981", "Export to CapCut",
     "Pick your CapCut template and press EXPORT TO CAPCUT. Open CapCut and your project is "
     "there."},
};

struct ActionButton {
    const char* key;
    const char* text;
};

constexpr ActionButton ACTION_BUTTONS[] = {{"demo", "Open sample project"},
                                           {"story", "Create Story File..."},
                                           {"guide", "User Guide"},
                                           {"video", "Watch the tutorial"}};

QFrame* step_card(const Step& step, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setMaximumHeight(210);
    card->setStyleSheet(
        "QFrame { background: #1d2033; border: 1px solid #2c3150; border-radius: 12px; }"
        "QLabel { border: none; background: transparent; }");
    auto* layout = new QVBoxLayout(card);
    auto* badge = new QLabel(QString::fromUtf8(step.number), card);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 17px; "
                                        "font-weight: 800; font-size: 16px;")
                             .arg(QString::fromUtf8(step.colour)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(tr_text(step.heading), card);
    heading->setStyleSheet("font-weight: bold; font-size: 15px;");
    layout->addWidget(heading);
    auto* body = new QLabel(tr_text(step.body), card);
    body->setWordWrap(true);
    body->setStyleSheet("color: #b8bdd6;");
    layout->addWidget(body);
    layout->addStretch();
    return card;
}

}  // namespace

WelcomeDialog::WelcomeDialog(WelcomeActions actions, bool show_on_start, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle(tr_text("Welcome"));
    setMinimumWidth(760);
    build_layout(show_on_start);
}

void WelcomeDialog::build_layout(bool show_on_start) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    auto* title =
        new QLabel(QStringLiteral("<span style='font-size:26px; font-weight:800;'>%1</span>")
                       .arg(tr_text("Welcome to {app}")
                                .replace("{app}", QString::fromUtf8(APP_NAME))
                                .toHtmlEscaped()),
                   this);
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title);
    auto* subtitle = new QLabel(
        tr_text("Places your images on the narration automatically and exports a ready project "
                "to CapCut."),
        this);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet("color: #9aa0bd; font-size: 14px;");
    layout->addWidget(subtitle);

    auto* cards = new QGridLayout;
    cards->setHorizontalSpacing(14);
    int column = 0;
    for (const Step& step : STEPS) cards->addWidget(step_card(step, this), 0, column++);
    layout->addLayout(cards);

    auto* actions_row = new QHBoxLayout;
    for (const ActionButton& action : ACTION_BUTTONS) {
        if (!actions_.count(action.key)) continue;
        auto* button = new QPushButton(tr_text(action.text), this);
        button->setObjectName(std::string_view(action.key) == "demo"
                                  ? QStringLiteral("buildButton")
                                  : QStringLiteral("welcome_") + QString::fromUtf8(action.key));
        button->setProperty("actionKey", QString::fromUtf8(action.key));
        const std::string key = action.key;
        connect(button, &QPushButton::clicked, this, [this, key] { run_action(key); });
        actions_row->addWidget(button);
    }
    actions_row->addStretch();
    layout->addLayout(actions_row);

    auto* footer = new QHBoxLayout;
    startup_box_ = new QCheckBox(tr_text("Show this window at startup"), this);
    startup_box_->setObjectName("showAtStartupBox");
    startup_box_->setChecked(show_on_start);
    footer->addWidget(startup_box_);
    footer->addSpacing(18);
    auto* publisher = new QLabel(
        tr_text("Developed by {publisher}").replace("{publisher}", QString::fromUtf8(PUBLISHER)),
        this);
    publisher->setStyleSheet("color: #b9a7ff; font-weight: 600;");
    footer->addWidget(publisher);
    footer->addStretch();
    auto* start = new QPushButton(tr_text("Get started"), this);
    start->setObjectName("getStartedButton");
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(start);
    layout->addLayout(footer);
}

bool WelcomeDialog::show_on_start() const {
    return startup_box_->isChecked();
}

void WelcomeDialog::run_action(const std::string& key) {
    auto it = actions_.find(key);
    if (it == actions_.end() || !it->second) return;
    if (key == "demo" || key == "story") {
        // The sample project and the story builder open over the main window, not over
        // the welcome: hide it (as accepted) before the action shows anything.
        accept();
    }
    it->second();
}

void show_welcome(ConfigManager& config_manager, WelcomeActions actions, bool force,
                  QWidget* parent, const std::function<void(WelcomeDialog&)>& run) {
    if (!force && !config_manager.config().show_welcome) return;
    WelcomeDialog dialog(std::move(actions), config_manager.config().show_welcome, parent);
    if (run) {
        run(dialog);
    } else {
        dialog.exec();
    }
    config_manager.config().show_welcome = dialog.show_on_start();
    config_manager.save();
}

}  // namespace vf
