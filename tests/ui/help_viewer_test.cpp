// The bundled guide read inside the program: its pictures load (fitted to the viewer),
// links between its pages stay in the viewer and web addresses go to the browser.
#include "ui/dialogs/help_viewer.h"

#include <QImage>
#include <QTextDocument>

#include "capcut/capcut_test_support.h"
#include "dialog_test_support.h"

namespace vf::test {
namespace {

class HelpViewerTest : public DialogTest {
protected:
    PromptLog log_;
    FakePrompts prompts_{log_};
};

TEST_F(HelpViewerTest, BundledGuideShowsPicturesAndFollowsItsLinks) {
    const fs::path guide = source_dir() / "docs" / "kilavuz" / "index.html";
    ASSERT_TRUE(fs::is_regular_file(guide));
    HelpViewer viewer(prompts_);
    viewer.show_page(QString::fromStdString(guide.string()));
    GuideBrowser* browser = viewer.browser();
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("Kullanım Kılavuzu")));
    EXPECT_TRUE(viewer.windowTitle().contains(QString::fromUtf8("Kılavuzu")));

    const QVariant picture =
        browser->loadResource(QTextDocument::ImageResource, QUrl("img/build.png"));
    const QImage image = picture.typeId() == QMetaType::QImage
                             ? picture.value<QImage>()
                             : QImage::fromData(picture.toByteArray());
    ASSERT_FALSE(image.isNull()) << "pictures are found beside the page";
    EXPECT_LE(image.width(), GUIDE_PICTURE_MAX_WIDTH);

    emit browser->anchorClicked(QUrl("en/index.html"));
    EXPECT_EQ(fs::path(browser->source().toLocalFile().toStdString()),
              guide.parent_path() / "en" / "index.html");
    EXPECT_TRUE(browser->toPlainText().contains("User Guide"));
    emit browser->anchorClicked(QUrl("#inputs"));
    EXPECT_EQ(browser->source().fragment(), "inputs");
    EXPECT_TRUE(log_.opened.empty()) << "pages of the guide never leave the viewer";

    emit browser->anchorClicked(QUrl("https://velnor.works/"));
    EXPECT_EQ(log_.opened, std::vector<QString>{"https://velnor.works/"});
    browser->backward();
    browser->backward();
    EXPECT_EQ(fs::path(browser->source().toLocalFile().toStdString()), guide);
}

TEST_F(HelpViewerTest, MarkdownNoticesAreShownAsText) {
    TempFolder temp;
    write_file(temp / "THIRD_PARTY_NOTICES.md", "# Notices\n\n**Qt** is LGPL v3.\n");
    HelpViewer viewer(prompts_);
    viewer.show_page(QString::fromStdString((temp / "THIRD_PARTY_NOTICES.md").string()));
    const QString text = viewer.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith("Notices")) << text.toStdString();
    EXPECT_FALSE(text.contains("**"));
}

}  // namespace
}  // namespace vf::test
