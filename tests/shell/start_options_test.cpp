// The desktop program's command line: what each argument asks for, and that --help,
// --version and --self-test answer on the terminal with no display and no window.
#include "shell/start_options.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>

#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

StartOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "velnor-fenzo");
    return parse_start_options(static_cast<int>(args.size()), args.data());
}

TEST(StartOptions, EachFlagAndTheFirstProjectFile) {
    const StartOptions none = parse({});
    EXPECT_FALSE(none.help || none.version || none.self_test || none.verbose);
    EXPECT_FALSE(none.project.has_value());

    const StartOptions all =
        parse({"--verbose", "a.txt", "First.JSON", "second.json", "--version", "-h", "--odd"});
    EXPECT_TRUE(all.help);
    EXPECT_TRUE(all.version);
    EXPECT_TRUE(all.verbose);
    EXPECT_FALSE(all.self_test);
    EXPECT_EQ(all.project.value_or(""), "First.JSON");
    EXPECT_EQ(all.unknown, std::vector<std::string>{"--odd"});

    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"p.json", "--self-test"}).self_test);
}

TEST(StartOptions, HelpNamesEveryOptionAndTheCommandLineTool) {
    const std::string help = window_program_help();
    for (const char* option :
         {"--help", "--version", "--self-test", "--verbose", "velnor-fenzo-cli", "PROJECT.json"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(StartOptions, RuntimeFolderIsMadePrivateOnlyWhenTheSessionHasNone) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    {
        const auto runtime = prepare_quiet_terminal(true);
        ASSERT_TRUE(runtime);
        const fs::path folder = qgetenv("XDG_RUNTIME_DIR").toStdString();
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(prepare_quiet_terminal(true)) << "an existing runtime folder is kept";
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

struct ProgramRun {
    int exit_code = -1;
    QString out;
    QString err;
};

// The desktop program with no display at all and a private, empty home.
ProgramRun run_without_display(const QStringList& args, const QString& home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(name);
    env.insert("HOME", home);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString((test::binary_dir() / "velnor-fenzo").string()), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(StartOptions, HelpAndVersionAnswerWithoutDisplayOrSettings) {
    QTemporaryDir home;
    const ProgramRun help = run_without_display({"--help"}, home.path());
    EXPECT_EQ(help.exit_code, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: velnor-fenzo")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");

    const ProgramRun version = run_without_display({"--version"}, home.path());
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.toStdString(), version_line() + "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(fs::exists(fs::path(home.path().toStdString()) / ".velnor_fenzo"))
        << "answering a question creates no settings folder";
}

TEST(StartOptions, SelfTestRunsWithoutDisplayAndKeepsTheTerminalQuiet) {
    QTemporaryDir home;
    const ProgramRun run = run_without_display({"--self-test"}, home.path());
    EXPECT_EQ(run.exit_code, 0) << run.out.toStdString() << run.err.toStdString();
    for (const char* noise :
         {"XDG_RUNTIME_DIR", "ALSA lib", "AL lib", "PulseAudioService", "QStandardPaths"})
        EXPECT_FALSE(run.err.contains(noise)) << noise << "\n" << run.err.toStdString();
}

}  // namespace
}  // namespace vf
