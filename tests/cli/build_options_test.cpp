// The command line's usage errors: exact messages and exit codes, from the real program.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/test_support.h"

namespace vf {
namespace {

struct CliRun {
    int code;
    std::string err;
    std::string out;
};

// Runs the built program from the test binary folder and waits up to 60000 ms. stderr and stdout
// are read separately, so a test can check which stream a message went to.
CliRun run_cli(const QStringList& args) {
    QProcess process;
    process.start(QString::fromStdString((test::binary_dir() / "velnor-fenzo-cli").string()), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardError().toStdString(),
            process.readAllStandardOutput().toStdString()};
}

TEST(CliOptions, UsageErrorsKeepTheirWordsAndExitCode) {
    // Each bad option, bad value or stray word exits with code 2. The limits are 0 to 100 for
    // --threshold and 0 to 400 for --music-volume, and an option given last without its value
    // reports "needs a value".
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"build", "--bogus"}, "velnor-fenzo-cli build: unknown option '--bogus'"},
        {{"build", "stray"}, "velnor-fenzo-cli build: unknown option 'stray'"},
        {{"build", "--out", "x.json", "--story"}, "velnor-fenzo-cli build: --story needs a value"},
        {{"build", "--threshold", "150"},
         "velnor-fenzo-cli build: --threshold takes a number from 0 to 100"},
        {{"build", "--out", "x.json"},
         "velnor-fenzo-cli build: missing --images, --subtitles or --audio, --story"},
        {{"export", "--bogus"}, "velnor-fenzo-cli export: unknown option '--bogus'"},
        {{"export", "--template-audio", "loud"},
         "velnor-fenzo-cli export: --template-audio takes music, all or none"},
        {{"export", "--music-volume", "900"},
         "velnor-fenzo-cli export: --music-volume takes a number from 0 to 400"},
        {{"export", "--name"}, "velnor-fenzo-cli export: --name needs a value"},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        // rfind from position 0 checks that stderr starts with the message; the subcommand's usage
        // line must also appear somewhere in stderr.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        const std::string usage = "Usage: velnor-fenzo-cli " + c.args.front().toStdString();
        EXPECT_NE(r.err.find(usage), std::string::npos);
    }
}

TEST(CliOptions, HelpAndUnknownCommand) {
    // Help, asked for with --help or -h, exits 0 and goes to stdout. An unknown command exits 2
    // with one exact line on stderr and no usage text.
    CliRun help = run_cli({"build", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: velnor-fenzo-cli build", 0), 0u);
    EXPECT_EQ(run_cli({"build", "-h"}).code, 0);
    CliRun unknown = run_cli({"frobnicate"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err, "velnor-fenzo-cli: unknown command 'frobnicate' (see --help)\n");
}

}  // namespace
}  // namespace vf
