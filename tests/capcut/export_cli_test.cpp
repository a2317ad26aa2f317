// velnor-fenzo-cli export, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "export_test_support.h"
#include "storage/project_repository.h"

namespace vf::test {
namespace {

// The program is expected in the build's binary directory.
fs::path cli() {
    return binary_dir() / "velnor-fenzo-cli";
}

// Runs the program with arguments; returns its exit code and fills its standard output.
int run_cli(const std::string& args, const fs::path& output, std::string& text) {
    // The shell runs the command with standard output sent to the given file and standard error
    // dropped. The file path is single-quoted, but args go in unquoted, so callers quote their own
    // paths.
    const int status = std::system(
        (cli().string() + " " + args + " >'" + output.string() + "' 2>/dev/null").c_str());
    text = read_file(output);
    // A run that ends by a signal returns -1, which matches no expected exit code, so a crash
    // cannot pass a test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExportCommandTest, ExportsASavedProjectAndFailsVisibly) {
    // The test skips instead of failing when the program has not been built.
    if (!fs::is_regular_file(cli())) GTEST_SKIP() << "velnor-fenzo-cli not built";
    ensure_gui_app();
    TempFolder temp;
    const fs::path template_dir = write_small_draft(temp / "template");
    Project project;
    add_still_clips(project, temp.path(), 3);
    // The project is saved under the stem story, and the assertions below expect the export folder
    // to carry that name.
    ProjectRepository().save(project, (temp / "story.json").string());
    fs::create_directories(temp / "out");
    // Every path is single-quoted so that temporary paths containing spaces reach the program as
    // one argument each.
    const std::string common = "--project '" + (temp / "story.json").string() + "' --template '" +
                               template_dir.string() + "' --out-dir '" + (temp / "out").string() +
                               "' --config-dir '" + (temp / "config").string() + "'";
    std::string text;
    EXPECT_EQ(run_cli("export --help", temp / "help.txt", text), 0);
    EXPECT_NE(text.find("--music-volume PERCENT"), std::string::npos);
    EXPECT_NE(text.find("--template-audio WHICH"), std::string::npos);
    // A missing required option exits with 2, the same code the refused arguments below must give.
    EXPECT_EQ(run_cli("export --project x.json", temp / "usage.txt", text), 2);
    // Refused cases: a name leaving the output folder, a reserved device name, an unknown audio
    // mode, and the audio flag with no value.
    for (const char* refused :
         {" --name ../escape", " --name CON", " --template-audio loud", " --template-audio"})
        EXPECT_EQ(run_cli("export " + common + refused, temp / "refused.txt", text), 2) << refused;

    // The successful run combines several options, and the checks below follow each one's effect:
    // the written folder, the completion finding, a valid draft, the debug page, and no backups
    // under the config folder.
    ASSERT_EQ(run_cli("export " + common +
                          " --template-audio none --captions --no-backup "
                          "--debug-report '" +
                          (temp / "debug.html").string() + "'",
                      temp / "ok.txt", text),
              0)
        << text;
    EXPECT_NE(text.find("Export written: " + (temp / "out" / "story").string()), std::string::npos)
        << text;
    EXPECT_NE(text.find("[INFO] EX_DONE: Exported 3 clips"), std::string::npos) << text;
    EXPECT_TRUE(DraftValidator().validate(temp / "out" / "story").ok());
    EXPECT_NE(read_file(temp / "debug.html").find("CapCut Export Debug Report"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "config" / "template_backups"));

    // Removing one clip's image turns the next export into a failure. It exits with 1, not the
    // usage code 2, names TL_IMAGE, and leaves no folder named second behind.
    fs::remove(temp / "img" / "02.png");
    EXPECT_EQ(run_cli("export " + common + " --name second", temp / "fail.txt", text), 1);
    EXPECT_NE(text.find("[ERROR] TL_IMAGE"), std::string::npos) << text;
    EXPECT_NE(text.find("Export failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "out" / "second"));
}

}  // namespace
}  // namespace vf::test
