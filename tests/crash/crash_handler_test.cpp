// The crash handler in one process: throttling, report contents, the GUI-thread hand-over
// of the emergency save and the dialog, and traces that point at the throwing line.
#include "crash/crash_handler.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace {

// A line number the trace must name: the throw below is on the line after it.
constexpr int THROW_LINE = __LINE__ + 2;
// gnu::noinline keeps this as a frame of its own, so the report test can look for its name and for
// THROW_LINE in the trace.
[[noreturn, gnu::noinline]] void throw_marked(const std::string& message) {
    throw std::runtime_error(message);
}

// Builds an error by hand, without throwing. The signature triple (type, file, line) is what the
// throttle compares, so calls with equal arguments count as one repeated error.
vf::UncaughtError error_of(const std::string& type, const std::string& file, int line) {
    vf::UncaughtError error;
    error.type_name = type;
    error.message = "boom";
    error.trace = type + ": boom";
    error.signature = {type, file, line};
    error.thread_name = "MainThread";
    return error;
}

// Lists the reports written straight into dir, picked by their crash_ prefix. A folder that does
// not exist gives an empty list instead of an error from the directory iterator.
std::vector<fs::path> reports_in(const fs::path& dir) {
    std::vector<fs::path> found;
    if (!fs::exists(dir)) return found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("crash_")) found.push_back(entry.path());
    return found;
}

class CrashHandlerTest : public ::testing::Test {
protected:
    // A GUI application must exist because the save and the dialog are posted to the GUI thread's
    // event loop. The ostream sink copies each log line into log_, which the tests search.
    void SetUp() override {
        vf::test::ensure_gui_app();
        sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        vf::root_log_sink()->add_sink(sink_);
    }
    // The sink writes into log_, so it must leave the root sink before the fixture is destroyed.
    void TearDown() override { vf::root_log_sink()->remove_sink(sink_); }

    // A handler on a hand-driven clock, counting saves and dialogs.
    std::unique_ptr<vf::CrashHandler> make_handler(const fs::path& log_dir) {
        // The save callback records the thread it ran on, and the clock returns now_, so tests
        // move time by adding seconds instead of waiting out the throttle.
        auto handler = std::make_unique<vf::CrashHandler>(
            log_dir, [this] { saves_.push_back(QThread::currentThread()); },
            [this] { return now_; });
        // Replaces the real dialog: each call is recorded as title, newline, text, and returns at
        // once.
        handler->set_dialog([this](const QString& title, const QString& text) {
            dialogs_.push_back(title + "\n" + text);
        });
        return handler;
    }

    // One pass may leave work posted while it ran; several passes let the queued save and dialog
    // run before the test checks them.
    void deliver_queued() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::ostringstream log_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    double now_ = 1000.0;
    std::vector<QThread*> saves_;
    std::vector<QString> dialogs_;
};

TEST(CrashGateTest, ThrottlesReportsPerSignatureAndDialogsGlobally) {
    double now = 0.0;
    vf::CrashGate gate([&now] { return now; });
    const vf::ErrorSignature a{"std::runtime_error", "a.cpp", 10};
    const vf::ErrorSignature b{"std::runtime_error", "a.cpp", 11};

    struct Step {
        double at;
        const vf::ErrorSignature* signature;
        bool expected;
    };
    // A refused report does not renew the time: at 45 s the first report is 45 s old.
    const Step steps[] = {{0, &a, true},  {10, &a, false}, {10, &b, true}, {29.9, &a, false},
                          {30, &a, true}, {45, &a, false}, {60, &a, true}};
    // Traced: a is accepted at 0 and refused at 10 and 29.9; b has its own window and passes at
    // 10; at 30 a is exactly 30 s past its last accepted report and passes; at 45 it is only 15 s
    // past that; at 60 it passes again.
    for (const Step& step : steps) {
        now = step.at;
        EXPECT_EQ(gate.should_report(*step.signature), step.expected) << "at " << step.at;
    }

    // The dialog gate is global: while a dialog is open no other may begin, and after end_dialog
    // at 200 the next waits a full 30 s, so 229 is refused and 230 passes.
    now = 100;
    EXPECT_TRUE(gate.begin_dialog());
    EXPECT_FALSE(gate.begin_dialog()) << "a dialog is open";
    now = 200;
    EXPECT_FALSE(gate.begin_dialog()) << "still open, however long";
    gate.end_dialog();
    now = 229;
    EXPECT_FALSE(gate.begin_dialog()) << "closed 29 s ago";
    now = 230;
    EXPECT_TRUE(gate.begin_dialog());
}

TEST_F(CrashHandlerTest, ReportHasTheFixedLinesAndTheTraceOfTheThrowingLine) {
    QTemporaryDir dir;
    auto handler = make_handler(dir.path().toStdString());
    try {
        throw_marked("the disk is on fire");
    } catch (...) {
        // Called inside the catch block so the exception is still current and its type, message
        // and trace can be read.
        handler->handle_current_exception();
    }
    const auto reports = reports_in(dir.path().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    // Only the length is compared, since the timestamp in the name differs on every run.
    EXPECT_EQ(name.size(), std::string("crash_20260101_120000.log").size()) << name;
    EXPECT_TRUE(name.ends_with(".log"));

    std::istringstream text(vf::test::read_file(reports[0]));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(text, line)) lines.push_back(line);
    // Five header lines and a blank come first, and the trace must add at least two more.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Velnor Fenzo crash report");
    EXPECT_TRUE(lines[1].starts_with("Time: 20")) << lines[1];
    EXPECT_EQ(lines[1].size(), std::string("Time: 2026-01-01T12:00:00.123456").size()) << lines[1];
    EXPECT_EQ(lines[2], "Thread: MainThread");
    EXPECT_TRUE(lines[3].starts_with("Platform: ")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("Runtime: Qt ")) << lines[4];
    EXPECT_EQ(lines[5], "");
    const std::string body = vf::test::read_file(reports[0]);
    EXPECT_NE(body.find("throw_marked"), std::string::npos) << body;
    // Finding this file with THROW_LINE shows the trace resolves frames to source lines, not only
    // to function names.
    EXPECT_NE(body.find("crash_handler_test.cpp:" + std::to_string(THROW_LINE)), std::string::npos)
        << body;
    EXPECT_NE(body.find("std::runtime_error: the disk is on fire"), std::string::npos) << body;
    EXPECT_NE(log_.str().find(
                  "Uncaught exception on thread MainThread (report: " + reports[0].string() + ")"),
              std::string::npos)
        << log_.str();
}

TEST_F(CrashHandlerTest, SameErrorWithin30sReportsOnceAndAgainAfter) {
    QTemporaryDir dir;
    const fs::path log_dir = dir.path().toStdString();
    auto handler = make_handler(log_dir);
    handler->handle(error_of("std::logic_error", "x.cpp", 7));
    now_ += 5;
    // Five seconds after the first, the same signature is inside its window: it is only logged as
    // a repeat.
    handler->handle(error_of("std::logic_error", "x.cpp", 7));
    EXPECT_EQ(reports_in(log_dir).size(), 1u);
    EXPECT_NE(log_.str().find("Repeated uncaught exception: std::logic_error: boom"),
              std::string::npos);
    deliver_queued();
    EXPECT_EQ(saves_.size(), 1u) << "a repeat is not handed over again";

    // The third call comes at 1035 on the clock, 35 s after the report at 1000, so a second report
    // is written.
    now_ += 30;
    QTest::qWait(1100);  // the next report lands in another second, under another name
    handler->handle(error_of("std::logic_error", "x.cpp", 7));
    EXPECT_EQ(reports_in(log_dir).size(), 2u);
}

// Different signatures have separate report windows, so both are reported and both force a save;
// the second comes only 3 s later, inside the dialog gate's 30 s, so it gets no dialog.
TEST_F(CrashHandlerTest, TwoDifferentErrorsGiveTwoReportsButOneDialog) {
    QTemporaryDir dir;
    const fs::path log_dir = dir.path().toStdString();
    auto handler = make_handler(log_dir);
    handler->handle(error_of("std::logic_error", "x.cpp", 7));
    deliver_queued();
    QTest::qWait(1100);
    now_ += 3;
    handler->handle(error_of("std::range_error", "y.cpp", 9));
    deliver_queued();
    EXPECT_EQ(reports_in(log_dir).size(), 2u);
    EXPECT_EQ(saves_.size(), 2u) << "every reported error forces an autosave";
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].startsWith("Velnor Fenzo — Unexpected Error\n"))
        << dialogs_[0].toStdString();
}

TEST_F(CrashHandlerTest, WorkerErrorSavesAndShowsTheDialogOnTheGuiThread) {
    QTemporaryDir dir;
    auto handler = make_handler(dir.path().toStdString());
    QThread* gui = QThread::currentThread();
    // The worker catches its own exception and hands it over from its own thread; the handler must
    // post the save and the dialog to the GUI thread, not run them here.
    std::unique_ptr<QThread> worker(QThread::create([&handler] {
        try {
            throw_marked("worker failure");
        } catch (...) {
            handler->handle_current_exception();
        }
    }));
    worker->setObjectName("TestWorker");
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_TRUE(saves_.empty()) << "the save waits for the GUI thread's event loop";
    deliver_queued();
    ASSERT_EQ(saves_.size(), 1u);
    EXPECT_EQ(saves_[0], gui);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].endsWith("\n\nworker failure")) << dialogs_[0].toStdString();
    EXPECT_NE(log_.str().find("Uncaught exception on thread TestWorker"), std::string::npos);
}

TEST_F(CrashHandlerTest, UnwritableReportFolderStillLogsAndShowsThePath) {
    QTemporaryDir dir;
    // A regular file sits where the log folder should be, so the report cannot be written; the
    // handler must still log and show the path it tried.
    const fs::path blocked = fs::path(dir.path().toStdString()) / "not-a-folder";
    vf::test::write_file(blocked, "a file where the log folder should be");
    auto handler = make_handler(blocked);
    handler->handle(error_of("std::logic_error", "x.cpp", 7));
    deliver_queued();
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].contains(QString::fromStdString((blocked / "crash_").string())))
        << dialogs_[0].toStdString();
    EXPECT_NE(log_.str().find("(report: " + (blocked / "crash_").string()), std::string::npos);
}

TEST_F(CrashHandlerTest, FailingEmergencySaveIsLoggedAndTheDialogStillShows) {
    QTemporaryDir dir;
    // Built without make_handler because this save callback throws; the handler must log that
    // failure with its message and still open the dialog.
    vf::CrashHandler handler(
        dir.path().toStdString(), [] { throw_marked("disk full"); }, [this] { return now_; });
    int dialogs = 0;
    handler.set_dialog([&dialogs](const QString&, const QString&) { ++dialogs; });
    handler.handle(error_of("std::logic_error", "x.cpp", 7));
    deliver_queued();
    EXPECT_NE(log_.str().find("Emergency save failed"), std::string::npos);
    EXPECT_NE(log_.str().find("disk full"), std::string::npos);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(CrashHandlerTest, GuardedThreadHandsItsEscapingErrorToTheInstalledHook) {
    // Static so the hook, which captures nothing, can reach it; cleared since it outlives each run
    // of the test.
    static std::vector<std::string> seen;
    seen.clear();
    vf::set_uncaught_hook([](const char* where) {
        seen.push_back(std::string(where) + ": " + vf::describe_current_exception().message);
    });
    struct Failing : vf::GuardedThread {
        // GuardedThread passes what escapes guarded_run to the installed hook, naming the place as
        // worker thread.
        void guarded_run() override { throw_marked("escaped the worker"); }
    } worker;
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    // The hook is global, so resetting it keeps later tests from writing into seen.
    vf::set_uncaught_hook(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "worker thread: escaped the worker");
}

}  // namespace
