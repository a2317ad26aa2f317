// The story builder driven through its fields and buttons: the live split, saving the
// story and its scene list, handing the story to the project, and text it cannot use.
#include "ui/dialogs/story_builder_dialog.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include "capcut/capcut_test_support.h"
#include "dialog_test_support.h"
#include "story/story_parser.h"

namespace vf::test {
namespace {

// Two paragraphs with two sentences in the first, so splitting by paragraph gives 2 scenes and by
// sentence gives 3.
const char* TWO_PARAGRAPHS =
    "The storm came at night, and the keeper lit the lamp. The boats saw it.\n\n"
    "At dawn the village waited on the pier.";

// Fixture that opens the builder on a temporary start folder with every prompt answered from log_;
// dialog_ is declared last, so it is destroyed before the prompts and log it uses.
class StoryBuilderDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialog_ =
            std::make_unique<StoryBuilderDialog>(prompts_, QString::fromStdString(temp_.path()));
    }

    // Helpers that find the dialog's widgets by object name, so the tests never depend on layout
    // order.
    QString summary() { return child<QLabel>(*dialog_, "storySummary")->text(); }
    QTableWidget* table() { return child<QTableWidget>(*dialog_, "scenePreview"); }
    void choose(const char* combo, int index) {
        child<QComboBox>(*dialog_, combo)->setCurrentIndex(index);
    }

    TempFolder temp_;
    PromptLog log_;
    FakePrompts prompts_{log_};
    std::unique_ptr<StoryBuilderDialog> dialog_;
};

TEST_F(StoryBuilderDialogTest, SplitsLiveAsTheTextAndOptionsChange) {
    auto* input = child<QPlainTextEdit>(*dialog_, "narrationInput");
    input->setFocus();
    QTest::keyClicks(input, "One. Two");
    // The summary reads "N scenes · images first … last"; the short typed text makes a single
    // scene, numbered from 1 with the .jpg extension.
    EXPECT_EQ(summary(), QString::fromUtf8("1 scenes · images 1.jpg … 1.jpg"));

    dialog_->set_text(TWO_PARAGRAPHS);
    // Paragraph and sentence modes disable the scene-length box, which only the grouping mode at
    // index 0 uses.
    choose("splitMode", 2);  // every paragraph is a scene
    EXPECT_EQ(summary(), QString::fromUtf8("2 scenes · images 1.jpg … 2.jpg"));
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(table()->item(1, 2)->text(), "At dawn the village waited on the pier.");
    EXPECT_FALSE(child<QSpinBox>(*dialog_, "sceneLength")->isEnabled());

    // Padding at index 1 writes two digits, turning 1 and 2 into 01 and 02.
    choose("imagePadding", 1);
    EXPECT_EQ(table()->item(0, 1)->text(), "01.jpg");
    EXPECT_EQ(table()->item(1, 1)->text(), "02.jpg");
    choose("imageExtension", 1);
    child<QSpinBox>(*dialog_, "firstNumber")->setValue(9);
    // Starting at 9 with the .png choice, the two scenes take 09 and 10, still padded to two
    // digits.
    EXPECT_EQ(summary(), QString::fromUtf8("2 scenes · images 09.png … 10.png"));

    choose("splitMode", 1);  // every sentence is a scene
    EXPECT_EQ(table()->rowCount(), 3);
    EXPECT_FALSE(child<QSpinBox>(*dialog_, "sceneLength")->isEnabled());
    choose("splitMode", 0);
    EXPECT_TRUE(child<QSpinBox>(*dialog_, "sceneLength")->isEnabled());

    input->clear();
    // Empty text gives zero scenes, an empty table and "-" in place of both image names.
    EXPECT_EQ(summary(), QString::fromUtf8("0 scenes · images - … -"));
    EXPECT_EQ(table()->rowCount(), 0);
}

// Pressing build proposes story.txt in the start folder, writes the chosen file, emits storySaved
// with its path, accepts the dialog, reports once, and also writes the scene list beside the
// story.
TEST_F(StoryBuilderDialogTest, SavesAStoryTheParserReadsAndUsesIt) {
    QSignalSpy saved(dialog_.get(), &StoryBuilderDialog::storySaved);
    dialog_->set_text(TWO_PARAGRAPHS);
    choose("splitMode", 2);
    const QString answer = QString::fromStdString((temp_ / "story.txt").string());
    log_.file_answers = {answer};

    click(*dialog_, "buildButton");

    EXPECT_EQ(log_.last_proposed, answer) << "proposes story.txt in the start folder";
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.front().front().toString(), answer);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0].text, "Saved 2 scenes to " + answer + ".");

    std::vector<std::string> warnings;
    // Reading the file back with the project's own parser shows the written story keeps numbering
    // from 1, the image names and each scene's text.
    const auto scenes = parse_story_text(read_file(temp_ / "story.txt"), warnings);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].number, 1);
    EXPECT_EQ(scenes[0].image, "1.jpg");
    EXPECT_EQ(scenes[1].text, "At dawn the village waited on the pier.");

    // Rows end in CRLF, and the first text is quoted because it contains commas.
    EXPECT_EQ(read_file(temp_ / "sahneler.csv"),
              "\xEF\xBB\xBFScene,Image,Text\r\n"
              "1,1.jpg,\"The storm came at night, and the keeper lit the lamp. The boats saw "
              "it.\"\r\n"
              "2,2.jpg,At dawn the village waited on the pier.\r\n");
}

// With both boxes cleared only the story file is written: no signal to the project and no scene
// list.
TEST_F(StoryBuilderDialogTest, WithoutUseInProjectOnlyWritesTheFiles) {
    QSignalSpy saved(dialog_.get(), &StoryBuilderDialog::storySaved);
    dialog_->set_text("He said \"yes\". Then he left.");
    child<QCheckBox>(*dialog_, "useInProjectBox")->setChecked(false);
    child<QCheckBox>(*dialog_, "sceneListBox")->setChecked(false);
    log_.file_answers = {QString::fromStdString((temp_ / "mine.txt").string())};

    click(*dialog_, "buildButton");

    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(fs::is_regular_file(temp_ / "mine.txt"));
    EXPECT_FALSE(fs::exists(temp_ / "sahneler.csv"));
}

// Empty or blank text and text with punctuation but no words get different information messages,
// and neither reaches the file chooser.
TEST_F(StoryBuilderDialogTest, TextWithoutScenesIsRefusedWithAClearMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Paste the narration text first."},
        {" \n\t\n ", "Paste the narration text first."},
        {"!!! ... ???\n\n--- «» … ?!", "The text has no words to make scenes of."},
    };
    QSignalSpy saved(dialog_.get(), &StoryBuilderDialog::storySaved);
    log_.file_answers = {QString::fromStdString((temp_ / "story.txt").string())};
    for (const auto& c : cases) {
        log_.boxes.clear();
        dialog_->set_text(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog_->scenes().size(), 0u) << c.text;
        click(*dialog_, "buildButton");
        ASSERT_EQ(log_.boxes.size(), 1u) << c.text;
        EXPECT_EQ(log_.boxes[0].kind, MessageKind::Information);
        EXPECT_EQ(log_.boxes[0].text, c.message);
    }
    EXPECT_TRUE(log_.file_dialogs.isEmpty()) << "no file chooser without scenes";
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(fs::exists(temp_ / "story.txt"));
}

TEST_F(StoryBuilderDialogTest, AFolderThatCannotBeWrittenKeepsTheDialogOpen) {
    QSignalSpy saved(dialog_.get(), &StoryBuilderDialog::storySaved);
    dialog_->set_text(TWO_PARAGRAPHS);
    // /proc refuses new files even to root, unlike a folder without write permission.
    log_.file_answers = {"/proc/story.txt"};
    // The dialog is shown first so the final isVisible check can prove a failed write leaves it
    // open.
    dialog_->show();

    click(*dialog_, "buildButton");

    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0].kind, MessageKind::Warning);
    EXPECT_FALSE(log_.boxes[0].text.isEmpty());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(dialog_->isVisible());
}

// Sentences are appended, with a blank line after every seventh, until the text reaches 5 MiB; the
// preview table is capped at STORY_PREVIEW_ROWS while the summary and the saved story keep every
// scene.
TEST_F(StoryBuilderDialogTest, FiveMegabytesOfNarrationSplitAndSaveWhole) {
    std::string text;
    for (int i = 0; text.size() < 5u * 1024 * 1024; ++i)
        text += fmt::format("Scene text number {} tells, at some length, what happens. ", i) +
                (i % 7 == 6 ? "\n\n" : "");
    dialog_->set_text(QString::fromStdString(text));
    const size_t count = dialog_->scenes().size();
    ASSERT_GT(count, static_cast<size_t>(STORY_PREVIEW_ROWS));
    EXPECT_EQ(table()->rowCount(), STORY_PREVIEW_ROWS);
    EXPECT_TRUE(summary().startsWith(QString::number(count) + " scenes"));

    log_.file_answers = {QString::fromStdString((temp_ / "story.txt").string())};
    click(*dialog_, "buildButton");
    std::vector<std::string> warnings;
    EXPECT_EQ(parse_story_text(read_file(temp_ / "story.txt"), warnings).size(), count);
}

// Fields with a comma, quote or newline are quoted and inner quotes doubled, so say "hi" becomes
// "say ""hi""".
TEST(StoryBuilderCsv, QuotesFieldsThatNeedIt) {
    const std::vector<StoryScene> scenes = {{1, "plain", "1.jpg"},
                                            {2, "a, b", "2.jpg"},
                                            {3, "say \"hi\"", "3.jpg"},
                                            {4, "x\ny", "4.jpg"}};
    EXPECT_EQ(scene_list_csv(scenes),
              "\xEF\xBB\xBFScene,Image,Text\r\n1,1.jpg,plain\r\n2,2.jpg,\"a, b\"\r\n"
              "3,3.jpg,\"say \"\"hi\"\"\"\r\n4,4.jpg,\"x\ny\"\r\n");
}

}  // namespace
}  // namespace vf::test
