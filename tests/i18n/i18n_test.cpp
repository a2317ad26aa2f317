/*
 * Tests the Turkish lookup behind vf::t: set_language switches a process-wide language between tr
 * and en, any other code giving English, and t returns the Turkish row for an exact English key or
 * else the key itself. Both the std::string and QString forms are checked. A last test walks the
 * whole table and holds each row to its English source: same placeholders, mnemonic count,
 * trailing space, ellipsis and line count.
 */
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

class I18n : public ::testing::Test {
protected:
    // The language is global, so each test returns it to English for the next.
    void TearDown() override { vf::set_language("en"); }
};

TEST_F(I18n, TurkishRows) {
    vf::set_language("tr");
    ASSERT_EQ(vf::current_language(), "tr");
    const std::pair<const char*, const char*> rows[] = {
        {"Language", "Dil / Language"},
        {"&File", "&Dosya"},
        {"&Edit", "Dü&zen"},
        {"Welcome to {app}", "{app}'ya hoş geldiniz"},
        {"{app} {version} is available (you have {current}).",
         "{app} {version} yayında (sizdeki sürüm: {current})."},
        {"BUILD TIMELINE", "TIMELINE OLUŞTUR"},
        {"MATCHED", "EŞLEŞTİ"},
        {"Template: ", "Şablon: "},
        {"Drag && drop project files anywhere below",
         "Proje dosyalarını aşağıya sürükleyip bırakın"},
        {"Timeline projects (*.json)", "Timeline projeleri (*.json)"},
        {"#", "#"},
        {"Subtitle #{subtitle} overridden to Scene {scene}",
         "Altyazı #{subtitle} Sahne {scene} olarak değiştirildi"},
    };
    // Each row goes through both overloads, checking that the QString path reaches the same table.
    for (const auto& [english, turkish] : rows) {
        EXPECT_EQ(vf::t(english), turkish) << english;
        EXPECT_EQ(vf::t(QString::fromUtf8(english)), QString::fromUtf8(turkish)) << english;
    }
}

TEST_F(I18n, LookupIsExactAndFallsBackToEnglish) {
    vf::set_language("tr");
    // Lookup is exact: an extra or missing space, other case and the empty string come back
    // unchanged, while Template: without its space has its own row.
    const char* untouched[] = {"No such text", "Template:  ", "template: ", "BUILD TIMELINE ", ""};
    for (const char* text : untouched) EXPECT_EQ(vf::t(text), text) << '"' << text << '"';
    EXPECT_EQ(vf::t("Template:"), "Şablon:");

    const std::string question = vf::RECOVER_SESSION_QUESTION;
    EXPECT_NE(vf::t(question), question);
    // Multi-line texts are keyed whole; their first line alone has no row.
    EXPECT_EQ(vf::t(question.substr(0, question.find('\n'))),
              question.substr(0, question.find('\n')));
    EXPECT_NE(vf::t(vf::STORY_SPLIT_AUTOMATICALLY_DETAIL),
              std::string(vf::STORY_SPLIT_AUTOMATICALLY_DETAIL));
    EXPECT_NE(vf::t(vf::UPDATE_READY_DETAIL), std::string(vf::UPDATE_READY_DETAIL));
    EXPECT_NE(vf::t(vf::ABOUT_OPEN_SOURCE_NOTE), std::string(vf::ABOUT_OPEN_SOURCE_NOTE));
}

TEST_F(I18n, OtherCodesGiveEnglish) {
    for (const char* code : {"de", "", "TR", "tr_TR", "en"}) {
        // Switching to tr first makes each code turn Turkish off; codes match exactly, so TR and
        // tr_TR give English.
        vf::set_language("tr");
        vf::set_language(code);
        EXPECT_EQ(vf::current_language(), "en") << code;
        EXPECT_EQ(vf::t("&File"), "&File") << code;
        EXPECT_EQ(vf::t(QStringLiteral("&File")), QStringLiteral("&File")) << code;
    }
}

std::multiset<std::string> placeholders(const std::string& text) {
    // A multiset, so a placeholder used twice must appear twice in the translation.
    static const std::regex pattern(R"(\{\w+\})");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// Mnemonic markers: single ampersands; a doubled one is a literal "&".
int mnemonics(const std::string& text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        // For example, Drag && drop counts 0, &File counts 1, and a lone & at the end counts 1.
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
        } else {
            ++count;
        }
    }
    return count;
}

TEST_F(I18n, TableEntriesAreConsistent) {
    const auto& table = vf::turkish_table();
    // The exact row count makes any added or removed row fail here until the number is updated.
    EXPECT_EQ(table.size(), 398u);
    for (const auto& [english, turkish] : table) {
        EXPECT_FALSE(turkish.empty()) << english;
        EXPECT_EQ(placeholders(english), placeholders(turkish)) << english;
        EXPECT_EQ(mnemonics(english), mnemonics(turkish)) << english;
        EXPECT_EQ(english.ends_with(' '), turkish.ends_with(' ')) << english;
        EXPECT_EQ(english.ends_with("..."), turkish.ends_with("...")) << english;
        EXPECT_EQ(std::count(english.begin(), english.end(), '\n'),
                  std::count(turkish.begin(), turkish.end(), '\n'))
            << english;
    }
}

}  // namespace
