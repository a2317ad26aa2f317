#pragma once
// Saves a dialog as a PNG into the build folder's "screenshots" folder, for a person to look
// at (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the real platform's drawing).
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "support/test_support.h"

namespace vf::test {

inline void save_screenshot(QDialog& dialog, const std::string& name) {
    dialog.show();
    QTest::qWait(50);  // let layouts settle and style sheets apply
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    const fs::path folder = binary_dir() / "screenshots";
    fs::create_directories(folder);
    const fs::path path = folder / (name + ".png");
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
}

}  // namespace vf::test
