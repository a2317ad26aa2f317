// What a user reads about a refused template: a summary in their language with the full
// findings behind "Details", and the window refusing such a folder as its template.
#include "ui/dialogs/validation_text.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "capcut/capcut_test_support.h"
#include "capcut/report_digest.h"
#include "capcut/template_validator.h"
#include "dialog_test_support.h"
#include "ui/window/action_registry.h"
#include "ui/window_harness.h"

namespace vf::test {
namespace {

// One PV_ASSET error per pair, its message built by missing_file_message from the category and the
// file path.
ValidationReport report_with(const std::vector<std::pair<const char*, std::string>>& missing) {
    ValidationReport report;
    for (const auto& [category, file] : missing)
        report.error("PV_ASSET", missing_file_message(MISSING_ASSET, category, "m", file));
    return report;
}

class ValidationTextTest : public DialogTest {};

TEST_F(ValidationTextTest, SummaryCountsFilesPerKindAndNamesTheirFolder) {
    std::vector<std::pair<const char*, std::string>> many;
    // 33 distinct files, all in one folder, plus a repeat of 0.mp3. The expected count of 33 shows
    // the repeat is counted once, and the shared folder is named in place of a path.
    for (int i = 0; i < 33; ++i)
        many.emplace_back("audios", "/t/Resources/local/" + std::to_string(i) + ".mp3");
    many.emplace_back("audios", "/t/Resources/local/0.mp3");
    const QString hint =
        "An export needs these files where the template expects them. Copy them there, or "
        "choose a template saved on this computer.";
    // One file is named by its full path. Two files in different folders show the first path and
    // an ellipsis, and photos and images are both counted as pictures.
    const struct {
        ValidationReport report;
        QString summary;
    } cases[] = {
        {report_with(many),
         "33 audio files of this template are missing on this computer: /t/Resources/local\n\n" +
             hint},
        {report_with({{"videos", "C:/Quran/data/intro.mp4"}}),
         "1 video file of this template is missing on this computer: C:/Quran/data/intro.mp4\n\n" +
             hint},
        {report_with({{"photos", "/a/x.png"}, {"images", "/b/y.png"}}),
         QString::fromUtf8(
             "2 pictures of this template are missing on this computer: /a/x.png …\n\n") +
             hint},
    };
    for (const auto& c : cases) EXPECT_EQ(validation_summary(c.report), c.summary);

    // With no missing files, the summary is the first error plus how many more errors follow. The
    // warning adds nothing to that count but still gets a line in the details, making 3.
    ValidationReport other;
    other.error("PV_REF", "Broken reference: a is referenced but not defined");
    other.error("PV_REF", "Broken reference: b is referenced but not defined");
    other.warning("TPL_ID", "x has no project 'id'");
    EXPECT_EQ(validation_summary(other),
              "Broken reference: a is referenced but not defined (and 1 more)");
    EXPECT_EQ(validation_details(other).split('\n').size(), 3);

    // The Turkish summary must be the translated template with count and path filled in, with no
    // English word left.
    set_language("tr");
    const QString turkish = validation_summary(report_with(many));
    EXPECT_TRUE(turkish.startsWith(
        QString::fromStdString(
            t("{count} audio files of this template are missing on this computer: {path}"))
            .replace("{count}", "33")
            .replace("{path}", "/t/Resources/local")));
    EXPECT_FALSE(turkish.contains("missing")) << turkish.toStdString();
}

// A real CapCut draft copied without its music: chosen as the template, it is refused
// with a readable summary and never enters the library.
TEST_F(ValidationTextTest, WindowRefusesADraftWhoseMusicIsMissing) {
    // Skipped unless the draft fixtures are present.
    VF_REQUIRE_CAPCUT_FIXTURES();
    TempFolder temp;
    const fs::path draft = copy_fixture("win811-timelines", temp);
    const TemplateInfo info = TemplateValidator().validate(draft);
    ASSERT_NE(info.status, TEMPLATE_OK);
    const QString summary = validation_summary(info.report);
    // Placeholder markers and the PV_ASSET code must not reach the user.
    EXPECT_FALSE(summary.contains("##_")) << "placeholders are resolved";
    EXPECT_FALSE(summary.contains("PV_ASSET"));
    // The music was on the template maker's own disk: named as written there.
    EXPECT_TRUE(
        summary.startsWith("1 audio file of this template is missing on this computer: "
                           "C:/Quran/quran-subtitle-generator/data/001.mp3"))
        << summary.toStdString();

    // The file dialog is answered with the draft folder. SelectTemplate then refuses it in one box
    // carrying the summary and the full details, adds nothing to the template list and leaves
    // export disabled.
    WindowHarness w;
    w.prompts.file_answers = {QString::fromStdString(draft.string())};
    w.window->action_registry().get(ActionId::SelectTemplate)->trigger();
    ASSERT_EQ(w.prompts.boxes.size(), 1u);
    EXPECT_EQ(w.prompts.boxes[0].title, "Template validation failed");
    EXPECT_TRUE(w.prompts.boxes[0].text.contains(summary)) << w.prompts.boxes[0].text.toStdString();
    EXPECT_EQ(w.prompts.boxes[0].details, validation_details(info.report));
    EXPECT_TRUE(w.context->config().capcut_templates.empty());
    EXPECT_FALSE(w.window->export_button()->isEnabled());
}

}  // namespace
}  // namespace vf::test
