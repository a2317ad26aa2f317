// The Help menu's actions and the sample project as the window calls them: files opened
// through the desktop seam, a clear box when a file is not shipped.
#include "ui/dialogs/help_actions.h"

#include "capcut/capcut_test_support.h"
#include "dialog_test_support.h"

namespace vf::test {
namespace {

// Each test gets its own temporary root: "resources" and "build" are the folders HelpActions is
// given to look in, "home" stands for the user's home, and every prompt lands in log_.
class HelpActionsTest : public DialogTest {
protected:
    // A fresh HelpActions on each call, so files written since the last call are seen.
    HelpActions actions() {
        return HelpActions({root() / "resources", root() / "build"}, root() / "home", prompts_);
    }
    fs::path root() const { return temp_.path(); }
    TempFolder temp_;
    PromptLog log_;
    // FakePrompts keeps a reference to log_, so the tests read what was shown and opened from
    // log_.
    FakePrompts prompts_{log_};
};

TEST_F(HelpActionsTest, OpensShippedFilesOrSaysWhyNot) {
    struct Case {
        const char* name;
        // A pointer to a const member taking the parent widget lets one loop drive both actions.
        void (HelpActions::*action)(QWidget*) const;
        fs::path file;
        const char* title;
        const char* missing;
    };
    const Case cases[] = {
        {"guide", &HelpActions::open_user_guide, "kilavuz/index.html", "User Guide",
         "The user guide is included in installed builds."},
        {"notices", &HelpActions::open_notices, "licenses/THIRD_PARTY_NOTICES.md",
         "Third-party licenses", "License notices are included in installed builds."},
    };
    for (const auto& c : cases) {
        // Clears the record between calls; desktop_opens goes back to true.
        log_ = {};
        (actions().*c.action)(nullptr);
        // With no file shipped, the action shows exactly one box with its own title and text, and
        // hands nothing to the desktop.
        ASSERT_EQ(log_.boxes.size(), 1u) << c.name;
        EXPECT_EQ(log_.boxes[0].title, c.title);
        EXPECT_EQ(log_.boxes[0].text, c.missing);
        EXPECT_TRUE(log_.opened.empty());

        // Once the file exists under the build folder, its full path goes to the desktop and no
        // box is shown.
        write_file(root() / "build" / c.file, "x");
        log_ = {};
        (actions().*c.action)(nullptr);
        EXPECT_TRUE(log_.boxes.empty()) << c.name;
        EXPECT_EQ(log_.opened, std::vector<QString>{
                                   QString::fromStdString((root() / "build" / c.file).string())});
    }
    log_ = {};
    // The tutorial is opened as an address.
    actions().open_tutorial(nullptr);
    ASSERT_EQ(log_.opened.size(), 1u);
    EXPECT_TRUE(log_.opened[0].endsWith("/indir/fenzo-egitim.html"));
}

TEST_F(HelpActionsTest, GuideOpensInTheInterfaceLanguageInTheViewer) {
    const fs::path turkish = root() / "tree/kilavuz/index.html";
    const fs::path english = root() / "tree/kilavuz/en/index.html";
    write_file(turkish, "<html></html>");
    std::vector<fs::path> shown;
    const HelpActions help({root() / "resources", root() / "tree"}, root() / "home", prompts_,
                           [&](QWidget*, const fs::path& page) { shown.push_back(page); });
    // With a viewer given, pages go to it instead of the desktop: Turkish only → Turkish; English
    // added → English; language "tr" → Turkish.
    help.open_user_guide(nullptr);  // English asked, none shipped: the Turkish guide
    write_file(english, "<html></html>");
    help.open_user_guide(nullptr);
    set_language("tr");
    help.open_user_guide(nullptr);
    set_language("en");
    EXPECT_EQ(shown, (std::vector<fs::path>{turkish, english, turkish}));
    EXPECT_TRUE(log_.opened.empty()) << "nothing goes to the desktop";
    EXPECT_TRUE(log_.boxes.empty());
}

TEST_F(HelpActionsTest, TutorialWithoutABrowserGivesTheAddressToCopy) {
    // open_url now fails, so a box gives the address in its details for copying.
    log_.desktop_opens = false;
    actions().open_tutorial(nullptr);
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0].details, QString::fromUtf8(TUTORIAL_URL));
    EXPECT_TRUE(log_.boxes[0].text.startsWith("No web browser opened this address."));
    EXPECT_TRUE(log_.boxes[0].text.endsWith(QString::fromUtf8(TUTORIAL_URL)));
}

TEST_F(HelpActionsTest, TheSampleIsPreparedOnceAndReused) {
    // No demo under either folder: no inputs and one box.
    EXPECT_EQ(actions().prepare_sample(nullptr), std::nullopt);
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0].text, "The sample project is not included in this build.");

    fs::create_directories(root() / "build");
    // The demo is copied into Documents under home; the four inputs run from story.txt to the
    // image folder.
    fs::copy(source_dir() / "demo", root() / "build" / "demo", fs::copy_options::recursive);
    const auto first = actions().prepare_sample(nullptr);
    ASSERT_TRUE(first.has_value());
    const fs::path copy = root() / "home" / "Documents" / "Velnor Fenzo - Sample";
    ASSERT_EQ(first->size(), 4u);
    EXPECT_EQ((*first)[0].path, copy / "story.txt");
    EXPECT_EQ((*first)[3].path, copy / "gorseller");
    for (const auto& input : *first) EXPECT_TRUE(fs::exists(input.path)) << input.path;

    // A second call reuses the existing copy: the user's edit survives and no further box appears.
    write_file(copy / "story.txt", "edited by the user");
    const auto second = actions().prepare_sample(nullptr);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(read_file(copy / "story.txt"), "edited by the user");
    EXPECT_EQ(log_.boxes.size(), 1u) << "no further box";
}

}  // namespace
}  // namespace vf::test
