#include "ui/app_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "ui/widget_app.h"

namespace {

// Each size the window system may ask for is drawn from its own bundled picture, not
// scaled from another one, and is not blank.
TEST(AppIcon, OffersEveryBundledSizeAsItsOwnPicture) {
    vf::test::ensure_widget_app();
    const QIcon icon = vf::application_icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> offered = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(offered.contains(QSize(side, side)));
        const QImage image = icon.pixmap(side).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        const QRgb centre = image.pixel(side / 2, side / 2);
        EXPECT_GT(qAlpha(centre), 0);
    }
    EXPECT_FALSE(offered.contains(QSize(512, 512)));
}

}  // namespace
