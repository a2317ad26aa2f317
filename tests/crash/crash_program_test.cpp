// The desktop program itself, made to fail by its test-only trigger
// (VELNOR_FENZO_CRASH_TEST): an error in a slot, a worker thread or a paint event is
// reported once, the open project is autosaved and the program keeps running; a real
// SIGSEGV leaves a short report and an autosave that the next start offers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "models/project.h"
#include "storage/autosave_service.h"
#include "storage/project_repository.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The program under test sits in the build's binary folder; SetUp skips every test when it is
// missing.
fs::path program() {
    return vf::test::binary_dir() / "velnor-fenzo";
}

struct RunResult {
    int status = 0;  // as from waitpid
    std::string out;
    std::string err;
};

// Runs the program with HOME in `home` (so its configuration folder is private to the
// test) and the trigger set; kills it after 120 s.
RunResult run_program(const fs::path& home, const std::string& trigger,
                      const std::vector<std::string>& args) {
    const fs::path out = home / "stdout.txt";
    const fs::path err = home / "stderr.txt";
    // The child points HOME at the test folder, forces Qt's offscreen platform so no display is
    // needed, sets the trigger and sends its output to two files before exec.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("VELNOR_FENZO_CRASH_TEST", trigger.c_str(), 1);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program().c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs the argument list ended by a null pointer.
        argv.push_back(nullptr);
        ::execv(program().c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls every 50 ms without blocking so a hung program can be killed at the deadline; after
    // SIGKILL the blocking waitpid reaps it and fills status.
    while (::waitpid(pid, &result.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &result.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The files are read only after the child is gone, so they hold its whole output.
    result.out = vf::test::read_file(out);
    result.err = vf::test::read_file(err);
    return result;
}

std::vector<fs::path> crash_reports(const fs::path& home) {
    std::vector<fs::path> found;
    // With HOME redirected, the program's configuration folder and its logs lie under the test's
    // own folder.
    const fs::path logs = home / ".velnor_fenzo" / "logs";
    if (!fs::exists(logs)) return found;
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.path().filename().string().starts_with("crash_")) found.push_back(entry.path());
    return found;
}

class CrashProgramTest : public ::testing::Test {
protected:
    // GTEST_SKIP here skips the test body as well.
    void SetUp() override {
        if (!fs::is_regular_file(program())) GTEST_SKIP() << "velnor-fenzo not built";
        home_ = dir_.path().toStdString();
        project_path_ = (home_ / "story.json").string();
        vf::Project project;
        // One scene whose text the tests later find again in the autosave.
        project.scenes.push_back({1, "Once upon a time", "1.png", "once upon a time"});
        repository_.save(project, project_path_);
        // Saved an hour ago: an autosave written now is newer.
        fs::last_write_time(project_path_,
                            fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    QTemporaryDir dir_;
    fs::path home_;
    std::string project_path_;
    vf::ProjectRepository repository_;
};

// Each parameter is a trigger value handed to the program.
class CrashTriggerTest : public CrashProgramTest,
                         public ::testing::WithParamInterface<const char*> {};

// Each trigger makes the program fail twice with the same error: it must exit with status 0, say
// it still responds, write one report, log the second as a repeat and leave an autosave holding
// the scene.
TEST_P(CrashTriggerTest, OneReportAutosaveAndTheProgramKeepsRunning) {
    const std::string trigger = GetParam();
    const RunResult run = run_program(home_, trigger, {project_path_});

    // WIFEXITED is false when a signal ended the program; the signal number is then printed.
    ASSERT_TRUE(WIFEXITED(run.status)) << "died with signal " << WTERMSIG(run.status) << "\n"
                                       << run.err;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_NE(run.out.find("crash-test: still responding"), std::string::npos) << run.out;

    const auto reports = crash_reports(home_);
    ASSERT_EQ(reports.size(), 1u) << "the second, identical error is inside the throttle\n"
                                  << run.err;
    const std::string report = vf::test::read_file(reports[0]);
    EXPECT_TRUE(report.starts_with("Velnor Fenzo crash report\nTime: ")) << report;
    EXPECT_NE(report.find("\nThread: "), std::string::npos);
    EXPECT_NE(report.find("\nPlatform: "), std::string::npos);
    EXPECT_NE(report.find("\nRuntime: Qt "), std::string::npos);
    EXPECT_NE(report.find("std::runtime_error: crash test: error in a"), std::string::npos)
        << report;
    // The throwing line lies in the program's trigger source, so its file name in the report shows
    // frames are resolved.
    EXPECT_NE(report.find("crash_test_trigger.cpp:"), std::string::npos)
        << "the trace names the throwing source line\n"
        << report;
    EXPECT_NE(run.err.find("Repeated uncaught exception: std::runtime_error"), std::string::npos)
        << run.err;

    // The autosave path is derived from the project path; loading it checks the content, not only
    // the file.
    const std::string autosave = vf::ProjectRepository::autosave_path(project_path_);
    ASSERT_TRUE(fs::exists(autosave)) << run.err;
    EXPECT_EQ(repository_.load(autosave).scenes.at(0).text, "Once upon a time");
}

INSTANTIATE_TEST_SUITE_P(Triggers, CrashTriggerTest, ::testing::Values("slot", "worker", "paint"));

// The worker trigger names its thread, and the report's Thread line must carry that name.
TEST_F(CrashProgramTest, WorkerReportNamesTheWorkerThread) {
    run_program(home_, "worker", {project_path_});
    const auto reports = crash_reports(home_);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(vf::test::read_file(reports[0]).find("\nThread: CrashTestWorker\n"),
              std::string::npos);
}

// An error escaping a noexcept function ends in SIGABRT; the full report and the autosave must
// come first, and the abort must not add a second, signal-style report.
TEST_F(CrashProgramTest, TerminateWritesFullReportSavesAndAborts) {
    const RunResult run = run_program(home_, "terminate", {project_path_});

    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exited normally\n" << run.out << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    const auto reports = crash_reports(home_);
    ASSERT_EQ(reports.size(), 1u) << "the abort after it adds no second report\n" << run.err;
    const std::string report = vf::test::read_file(reports[0]);
    EXPECT_NE(report.find("std::runtime_error: crash test: error escaping a noexcept function"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Fatal signal"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(vf::ProjectRepository::autosave_path(project_path_))) << run.err;
}

// A real SIGSEGV gets only the short report: header, platform, the signal line and raw frames
// naming the program, with the report's path on stderr.
TEST_F(CrashProgramTest, SegfaultLeavesShortReportAndRecoverableAutosave) {
    const RunResult run = run_program(home_, "segv", {project_path_});

    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exited normally\n" << run.out << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const auto reports = crash_reports(home_);
    ASSERT_EQ(reports.size(), 1u) << run.err;
    const std::string report = vf::test::read_file(reports[0]);
    EXPECT_TRUE(report.starts_with("Velnor Fenzo crash report\nTime: ")) << report;
    EXPECT_NE(report.find("\nPlatform: "), std::string::npos) << report;
    EXPECT_NE(report.find("Fatal signal 11: SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("velnor-fenzo"), std::string::npos) << "raw frames of the program\n"
                                                              << report;
    EXPECT_NE(run.err.find(reports[0].string()), std::string::npos) << run.err;

    // The next start looks for the crashed session's lock.
    vf::AutosaveService next(repository_, home_ / ".velnor_fenzo");
    // A new AutosaveService over the same configuration folder stands for the next start: the lock
    // left by the killed session makes it offer the autosave, which must still load.
    const auto offered = next.pending_recovery();
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(*offered, vf::ProjectRepository::autosave_path(project_path_));
    EXPECT_EQ(repository_.load(*offered).scenes.at(0).text, "Once upon a time");
}

}  // namespace
