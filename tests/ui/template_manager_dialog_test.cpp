// The template manager driven through its buttons, with the library persisted in a real
// configuration file.
#include "ui/dialogs/template_manager_dialog.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <memory>

#include "capcut/capcut_test_support.h"
#include "capcut/template_manager.h"
#include "dialog_test_support.h"
#include "shell/config.h"

namespace vf::test {
namespace {

// Fixture with a configuration file in the temporary folder; the manager receives the template
// list, the default and a callback that saves the configuration, which is how the dialog's changes
// reach disk.
class TemplateManagerDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        config_ = std::make_unique<ConfigManager>(temp_ / "config");
        AppConfig& config = config_->config();
        manager_ = std::make_unique<TemplateManager>(TemplateSettings{
            config.capcut_templates, config.capcut_default_template, [this] { config_->save(); }});
        dialog_ = std::make_unique<TemplateManagerDialog>(*manager_, prompts_);
    }

    // Queues the folder as the chooser's answer, then presses add so the fake prompt returns it.
    void add(const fs::path& folder) {
        log_.file_answers = {QString::fromStdString(folder.string())};
        click(*dialog_, "addTemplateButton");
    }

    // Row text of one column, by the template folder's path.
    QString cell(const fs::path& folder, int column) {
        auto* table = child<QTableWidget>(*dialog_, "templateTable");
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->data(Qt::UserRole).toString().toStdString() == folder.string())
                return table->item(row, column)->text();
        // Records a failure but returns an empty string, so the calling test carries on and
        // reports its own mismatch too.
        ADD_FAILURE() << "no row for " << folder;
        return {};
    }

    // Rows are matched on the full path kept in column 0's user data; the assert only leaves this
    // helper, not the test.
    void select(const fs::path& folder) {
        auto* table = child<QTableWidget>(*dialog_, "templateTable");
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->data(Qt::UserRole).toString().toStdString() == folder.string())
                table->selectRow(row);
        ASSERT_EQ(dialog_->selected_path().toStdString(), folder.string());
    }

    // Reads a fresh manager from the file on disk, so checks see only what was actually saved.
    AppConfig stored() const { return ConfigManager(temp_ / "config").config(); }
    QString details() { return child<QPlainTextEdit>(*dialog_, "templateDetails")->toPlainText(); }

    TempFolder temp_;
    std::unique_ptr<ConfigManager> config_;
    std::unique_ptr<TemplateManager> manager_;
    PromptLog log_;
    FakePrompts prompts_{log_};
    std::unique_ptr<TemplateManagerDialog> dialog_;
};

TEST_F(TemplateManagerDialogTest, AddsRevalidatesAndRemovesTemplates) {
    QSignalSpy chosen(dialog_.get(), &TemplateManagerDialog::templateChosen);
    const fs::path good = copy_own_draft(temp_, "good");
    const fs::path other = copy_own_draft(temp_, "other");
    write_file(temp_ / "holiday" / "notes.txt", "not a draft");
    const fs::path holiday = temp_ / "holiday";

    // The first valid template becomes the default: the signal carries its path, its name gets the
    // star and column 7 reads OK.
    add(good);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().front().toString().toStdString(), good.string());
    EXPECT_EQ(cell(good, 7), "OK");
    EXPECT_TRUE(cell(good, 0).endsWith(QString::fromUtf8("  ★")));
    EXPECT_EQ(stored().capcut_templates, std::vector<std::string>{good.string()});
    EXPECT_EQ(stored().capcut_default_template, good.string());

    // A folder that is not a draft is refused with its findings and never listed; the
    // default stays where it was.
    add(holiday);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(child<QTableWidget>(*dialog_, "templateTable")->rowCount(), 1);
    EXPECT_EQ(stored().capcut_templates, std::vector<std::string>{good.string()});
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0].title, "Template validation failed");
    EXPECT_TRUE(log_.boxes[0].text.contains(QString::fromStdString(holiday.string())));
    EXPECT_TRUE(log_.boxes[0].details.contains("[ERROR] TPL_"))
        << log_.boxes[0].details.toStdString();

    // Only the default button moves the star and emits; adding another valid folder leaves the
    // default alone.
    add(other);
    EXPECT_TRUE(chosen.isEmpty()) << "a second valid template does not replace the default";
    select(other);
    click(*dialog_, "defaultTemplateButton");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().front().toString().toStdString(), other.string());
    EXPECT_TRUE(cell(other, 0).endsWith(QString::fromUtf8("★")));
    EXPECT_FALSE(cell(good, 0).contains(QString::fromUtf8("★")));
    EXPECT_EQ(stored().capcut_default_template, other.string());

    // Revalidating notices a template that broke since it was added; its details lead
    // with the summary and keep every finding.
    write_file(good / "draft_info.json", "{ not json");
    EXPECT_EQ(cell(good, 7), "OK") << "the table answers from the cache until revalidated";
    click(*dialog_, "revalidateButton");
    EXPECT_EQ(cell(good, 7), "INVALID");
    EXPECT_EQ(cell(other, 7), "OK");
    // The folder column shows the template's parent folder, here the temporary folder itself.
    EXPECT_EQ(cell(good, TemplateManagerDialog::FOLDER_COLUMN),
              QString::fromStdString(temp_.path().string()));
    select(good);
    EXPECT_TRUE(details().startsWith(QString::fromStdString("Path: " + good.string())));
    EXPECT_TRUE(details().contains("[ERROR] TPL_JSON")) << details().toStdString();

    // Removing the default emits an empty path and clears the stored default, while the folder
    // stays on disk.
    select(other);
    click(*dialog_, "removeTemplateButton");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().front().toString(), QString());
    EXPECT_EQ(stored().capcut_default_template, "");
    EXPECT_EQ(stored().capcut_templates, std::vector<std::string>{good.string()});
    EXPECT_EQ(child<QTableWidget>(*dialog_, "templateTable")->rowCount(), 1);
    EXPECT_TRUE(fs::is_regular_file(other / "draft_meta_info.json")) << "removing never deletes";
}

// A cancelled folder chooser and an empty selection make add, remove and default do nothing; the
// whole stored configuration is compared with a snapshot.
TEST_F(TemplateManagerDialogTest, ButtonsWithoutASelectionOrAChoiceChangeNothing) {
    QSignalSpy chosen(dialog_.get(), &TemplateManagerDialog::templateChosen);
    add(copy_own_draft(temp_, "good"));
    chosen.clear();
    const AppConfig before = stored();

    log_.file_answers.clear();  // the folder chooser cancelled
    click(*dialog_, "addTemplateButton");
    child<QTableWidget>(*dialog_, "templateTable")->clearSelection();
    EXPECT_TRUE(details().isEmpty());
    click(*dialog_, "removeTemplateButton");
    click(*dialog_, "defaultTemplateButton");

    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(child<QTableWidget>(*dialog_, "templateTable")->rowCount(), 1);
}

}  // namespace
}  // namespace vf::test
