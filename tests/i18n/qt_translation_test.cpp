// Qt's Turkish catalogue reaches buttons and dialogs but not the errors that go to the log;
// a message may be given in a language other than the current one.
#include "i18n/qt_translation.h"

#include <gtest/gtest.h>

#include <QLibraryInfo>

#include "i18n/i18n.h"

namespace {

// Matching is exact: widget contexts pass, while network and I/O contexts, the empty name, a name
// with a suffix and a null pointer do not.
TEST(QtTranslation, OnlyWidgetContextsAreTranslated) {
    const std::pair<const char*, bool> rows[] = {
        {"QPlatformTheme", true},   {"QFileDialog", true},
        {"QMessageBox", true},      {"QLineEdit", true},
        {"QNetworkReply", false},   {"QAbstractSocket", false},
        {"QHostInfo", false},       {"QIODevice", false},
        {"QProcess", false},        {"", false},
        {"QPlatformThemeX", false},
    };
    for (const auto& [context, shown] : rows)
        EXPECT_EQ(vf::is_widget_text_context(context), shown) << context;
    EXPECT_FALSE(vf::is_widget_text_context(nullptr));
}

TEST(QtTranslation, RealCatalogueKeepsNetworkErrorsEnglish) {
    vf::WidgetTextTranslator translator;
    // Skips when the system has no Qt Turkish catalogue.
    if (!translator.load("qtbase_tr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Turkish catalogue is not installed";
    const QString cancel = translator.translate("QPlatformTheme", "Cancel");
    EXPECT_FALSE(cancel.isEmpty());
    EXPECT_NE(cancel, "Cancel");
    // An empty QString from a translator makes Qt fall back to the source text, so network errors
    // stay English.
    EXPECT_EQ(translator.translate("QAbstractSocket", "Host not found"), QString());
    // A plain QTranslator over the same file shows the string is present and only the filter
    // removes it.
    QTranslator whole;
    ASSERT_TRUE(whole.load("qtbase_tr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    EXPECT_FALSE(whole.translate("QAbstractSocket", "Host not found").isEmpty())
        << "the catalogue does hold the error the filter keeps out";
}

// translate_to takes the language as an argument: tr uses the table whatever the current language,
// while other codes and unknown texts return the input; the language is reset afterwards.
TEST(QtTranslation, TranslateToIgnoresTheCurrentLanguage) {
    vf::set_language("en");
    EXPECT_EQ(vf::translate_to("tr", "Language"), "Dil / Language");
    EXPECT_EQ(vf::translate_to("en", "Language"), "Language");
    EXPECT_EQ(vf::translate_to("de", "Language"), "Language");
    EXPECT_EQ(vf::translate_to("tr", "No such text here"), "No such text here");
    vf::set_language("tr");
    EXPECT_EQ(vf::translate_to("en", "Language"), "Language");
    vf::set_language("en");
}

}  // namespace
