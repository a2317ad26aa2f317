#pragma once
// The user guide and the licence notices shown inside the program, so reading them needs
// no web browser: the bundled HTML (or Markdown) with its pictures, its links between
// pages, and back, forward and contents buttons. Addresses on the web go to the browser
// through UserPrompts.
#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

class QPushButton;

namespace vf {

class UserPrompts;

// A QTextBrowser that fits the guide's pictures to its width.
class GuideBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpViewer : public QDialog {
    Q_OBJECT
public:
    HelpViewer(UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows a local page; the first page shown is what "Contents" returns to.
    void show_page(const QString& path);
    GuideBrowser* browser() const { return browser_; }

private:
    void follow_link(const QUrl& url);

    UserPrompts& prompts_;
    GuideBrowser* browser_ = nullptr;
    QUrl home_;
};

// Widest a guide picture is shown, in pixels, so a screenshot never needs sideways
// scrolling at the viewer's usual size.
inline constexpr int GUIDE_PICTURE_MAX_WIDTH = 760;

}  // namespace vf
