#include "ui/dialogs/help_viewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/dialogs/help_actions.h"
#include "ui/user_prompts.h"

namespace vf {

namespace {

// Qt's rich text knows no <figure>: a picture and its caption would run into the text
// beside them. As plain blocks they stand on their own lines.
QString with_figures_as_blocks(QString html) {
    return html.replace("<figcaption", "<p class=\"caption\"")
        .replace("</figcaption>", "</p>")
        .replace("<figure", "<div")
        .replace("</figure>", "</div>");
}

// The parts of the guide's own style sheet that Qt's rich text does not load from it.
const char* GUIDE_STYLE =
    "a { color: #9fc6ff; } h1, h2, h3 { color: #ffffff; } "
    "pre, code { background-color: #1d2033; } p.caption { color: #8a8d99; }";

}  // namespace

QVariant GuideBrowser::loadResource(int type, const QUrl& name) {
    QVariant resource = QTextBrowser::loadResource(type, name);
    if (type == QTextDocument::HtmlResource) {
        const QString html = resource.typeId() == QMetaType::QByteArray
                                 ? QString::fromUtf8(resource.toByteArray())
                                 : resource.toString();
        return with_figures_as_blocks(html);
    }
    if (type != QTextDocument::ImageResource) return resource;
    QImage image;
    if (resource.typeId() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    else
        image = resource.value<QImage>();
    if (image.isNull() || image.width() <= GUIDE_PICTURE_MAX_WIDTH) return resource;
    return image.scaledToWidth(GUIDE_PICTURE_MAX_WIDTH, Qt::SmoothTransformation);
}

HelpViewer::HelpViewer(UserPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setWindowTitle(t(QString("User Guide")));
    setObjectName("helpViewer");
    resize(900, 680);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto add_button = [&](const char* text, const char* name) {
        auto* button = new QPushButton(t(QString(text)), this);
        button->setObjectName(name);
        bar->addWidget(button);
        return button;
    };
    auto* back = add_button("Back", "helpBack");
    auto* forward = add_button("Forward", "helpForward");
    auto* contents = add_button("Contents", "helpContents");
    bar->addStretch();
    auto* close = add_button("Close", "helpClose");
    layout->addLayout(bar);

    browser_ = new GuideBrowser(this);
    browser_->setObjectName("helpBrowser");
    // Links are followed here: pages of the guide in place, web addresses in the browser.
    browser_->setOpenLinks(false);
    browser_->document()->setDefaultStyleSheet(GUIDE_STYLE);
    layout->addWidget(browser_, 1);

    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { browser_->setSource(home_); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpViewer::follow_link);
    // The page's own title names it best (the guide, or the licence notices).
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QFileInfo(browser_->source().toLocalFile()).fileName()
                                       : title);
    });
}

void HelpViewer::show_page(const QString& path) {
    const QUrl page = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (home_.isEmpty()) home_ = page;
    browser_->setSource(page);
}

void HelpViewer::follow_link(const QUrl& url) {
    const QUrl target = browser_->source().resolved(url);
    if (target.isLocalFile()) {
        browser_->setSource(target);
        return;
    }
    open_web_address(prompts_, this, target.toString());
}

}  // namespace vf
