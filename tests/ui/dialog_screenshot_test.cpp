// One picture of each dialog with realistic content, in English and in Turkish; the Turkish
// one must really be translated.
#include "dialog_screenshot.h"

#include <QCheckBox>
#include <QTableWidget>

#include "capcut/capcut_test_support.h"
#include "capcut/template_manager.h"
#include "dialog_test_support.h"
#include "shell/config.h"
#include "ui/dialogs/story_builder_dialog.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/dialogs/welcome_dialog.h"

namespace vf::test {
namespace {

// Parameterized by a language code: the base fixture sets English first, this SetUp then switches
// to the parameter's language, and DialogTest's TearDown switches back to English after each test.
class DialogScreenshots : public DialogTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        set_language(GetParam());
    }
    // The language goes into the file name, so "welcome" under "tr" is saved as "welcome_tr" and
    // the two runs of one test never overwrite each other's picture.
    std::string name(const char* dialog) const { return std::string(dialog) + "_" + GetParam(); }
    bool turkish() const { return std::string(GetParam()) == "tr"; }
    TempFolder temp_;
    PromptLog log_;
    FakePrompts prompts_{log_};
};

TEST_P(DialogScreenshots, Welcome) {
    WelcomeDialog dialog({{"demo", [] {}}, {"story", [] {}}, {"guide", [] {}}, {"video", [] {}}});
    // The comparison must equal !turkish(): the English run needs the exact title, and the Turkish
    // run fails if that same English title still shows.
    EXPECT_EQ(dialog.windowTitle() == "Welcome", !turkish());
    save_screenshot(dialog, name("welcome"));
}

TEST_P(DialogScreenshots, StoryBuilder) {
    StoryBuilderDialog dialog(prompts_, QString::fromStdString(temp_.path()));
    // The sample story's narration as a user would paste it: the texts alone.
    QString narration;
    const QString story = QString::fromStdString(read_file(source_dir() / "samples" / "story.txt"));
    // Only "Text: " lines are kept, minus the six-character prefix; the separator uses the length
    // before appending, so the first text (length 0, 0 % 3 == 0) gets a blank line after it.
    for (const QString& line : story.split('\n'))
        if (line.startsWith("Text: "))
            narration += line.mid(6) + (narration.size() % 3 ? " " : "\n\n");
    dialog.set_text(narration);
    // More than one scene shows the dialog really split the pasted narration.
    EXPECT_GT(dialog.scenes().size(), 1u);
    EXPECT_EQ(dialog.windowTitle() == "Create Story File", !turkish());
    save_screenshot(dialog, name("story_builder"));
}

TEST_P(DialogScreenshots, TemplateManager) {
    ConfigManager config(temp_ / "config");
    // A folder listed earlier that is no draft now: the library refuses to add one.
    write_file(temp_ / "Tatil" / "notes.txt", "not a draft");
    // Pushed straight into the configuration, bypassing add_template's check, so the table shows
    // two rows: this stale entry and the draft added below.
    config.config().capcut_templates.push_back((temp_ / "Tatil").string());
    TemplateManager manager(TemplateSettings{config.config().capcut_templates,
                                             config.config().capcut_default_template, [] {}});
    manager.add_template(copy_own_draft(temp_, "Kanal şablonu").string());
    TemplateManagerDialog dialog(manager, prompts_);
    auto* table = child<QTableWidget>(dialog, "templateTable");
    ASSERT_EQ(table->rowCount(), 2);
    table->selectRow(0);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text() == "Project Name", !turkish());
    save_screenshot(dialog, name("template_manager"));
}

// Each test runs once per language.
INSTANTIATE_TEST_SUITE_P(Languages, DialogScreenshots, ::testing::Values("en", "tr"));

}  // namespace
}  // namespace vf::test
