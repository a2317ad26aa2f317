// The self-test run in-process with its seams: a healthy run, and a machine whose audio
// decoding is broken.
#include "selftest/self_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Splits on newlines; a final newline adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SelfTestTest : public ::testing::Test {
protected:
    // One QApplication serves the whole suite and is made only if none exists. argc and argv are
    // static because QApplication needs them to stay valid for its whole life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_selftest";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = new QApplication(argc, argv);
    }

    // Builds fresh seams for each test. The context keeps its config in the temporary directory,
    // and the window step records that config directory, then shows and closes a plain widget. The
    // log goes into the temporary directory and output is captured in out_. Tests replace single
    // fields before handing the seams to SelfTest.
    vf::SelfTestSeams seams() {
        vf::SelfTestSeams s;
        const fs::path base = dir_.path().toStdString();
        s.create_context = [base] { return vf::AppContext::create_in(base / "config"); };
        s.open_main_window = [this](vf::AppContext& context) {
            windows_opened_with_.push_back(context.config_manager->config_dir());
            QWidget window;
            window.show();
            window.close();
        };
        s.log_dir = base;
        s.out = &out_;
        return s;
    }

    // The self-test writes its log under log_dir with this name.
    std::string log_file() const {
        return vf::test::read_file(fs::path(dir_.path().toStdString()) / "vtl-selftest.log");
    }

    static inline QApplication* app_ = nullptr;
    QTemporaryDir dir_;
    std::ostringstream out_;
    std::vector<fs::path> windows_opened_with_;
};

TEST_F(SelfTestTest, HealthyBuildPassesEveryCheckInOrder) {
    const int code = vf::SelfTest(seams()).run();

    const auto lines = lines_of(out_.str());
    // Four check lines and the verdict, in this fixed order.
    ASSERT_EQ(lines.size(), 5u) << out_.str();
    EXPECT_EQ(code, 0) << out_.str();
    EXPECT_EQ(lines[0], "OK   Qt main window");
    EXPECT_EQ(lines[1], "OK   Qt Multimedia decode: 0.50s decoded, duration 0.50s");
    EXPECT_TRUE(lines[2].starts_with("OK   Whisper stack: PocketSphinx ")) << lines[2];
    EXPECT_NE(lines[2].find("acoustic model "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(" found and loaded"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "OK   Matcher: score 100");
    EXPECT_EQ(lines[4], "SELF-TEST PASSED");
    // The log holds exactly what was printed.
    EXPECT_EQ(log_file(), out_.str()) << "the log file holds the same lines";
    ASSERT_EQ(windows_opened_with_.size(), 1u);
    // The window step ran once, with the context whose config is under the temporary directory.
    EXPECT_EQ(windows_opened_with_[0], fs::path(dir_.path().toStdString()) / "config");
}

TEST_F(SelfTestTest, BrokenDecodeFailsWithTraceAndTheOtherChecksStillRun) {
    auto s = seams();
    // A decode step that always throws, as on a machine without an audio decoder.
    s.decode = [](const std::string& path, int) -> vf::SampleBuffer {
        throw std::runtime_error("Cannot decode " + path + ": no audio decoder available");
    };
    const int code = vf::SelfTest(std::move(s)).run();

    EXPECT_EQ(code, 1);
    const std::string out = out_.str();
    const auto lines = lines_of(out);
    ASSERT_GE(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "OK   Qt main window");
    EXPECT_EQ(lines[1], "FAIL Qt Multimedia decode");
    // The trace follows: frames, then the error's type and message.
    const size_t fail_at = out.find("FAIL Qt Multimedia decode\n");
    const size_t whisper_at = out.find("OK   Whisper stack: ");
    ASSERT_NE(whisper_at, std::string::npos) << out;
    const std::string trace = out.substr(fail_at, whisper_at - fail_at);
    EXPECT_NE(trace.find("#0 "), std::string::npos) << trace;
    EXPECT_NE(trace.find("self_test_test.cpp:"), std::string::npos) << trace;
    EXPECT_NE(trace.find("std::runtime_error: Cannot decode "), std::string::npos) << trace;
    // A failure in one check does not stop the later ones.
    EXPECT_NE(out.find("\nOK   Matcher: score 100\n"), std::string::npos) << out;
    // The verdict counts the failed checks.
    EXPECT_EQ(lines.back(), "SELF-TEST FAILED (1)");
    EXPECT_EQ(log_file(), out);
}

TEST_F(SelfTestTest, WindowThatCannotBeBuiltFailsOnlyItsCheck) {
    auto s = seams();
    // The window step throws. Only the first line fails, and decode still runs after it.
    s.open_main_window = [](vf::AppContext&) { throw std::runtime_error("no display"); };
    const int code = vf::SelfTest(std::move(s)).run();
    const auto lines = lines_of(out_.str());
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "FAIL Qt main window");
    EXPECT_NE(out_.str().find("\nOK   Qt Multimedia decode: "), std::string::npos);
    EXPECT_EQ(lines.back(), "SELF-TEST FAILED (1)");
}

TEST(SelfTestFlag, FoundAnywhereAfterTheProgramName) {
    struct Case {
        std::vector<std::string> args;
        bool expected;
    };
    // The flag counts at any position from argv[1] on, never as argv[0], and only as the exact
    // word.
    const Case cases[] = {{{"vf"}, false},
                          {{"vf", "--self-test"}, true},
                          {{"vf", "project.json", "--self-test"}, true},
                          {{"--self-test"}, false},
                          {{"vf", "--self-test=1"}, false}};
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // argv is built without a trailing null pointer, and argc comes from the vector's size.
        for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        EXPECT_EQ(vf::self_test_requested(static_cast<int>(argv.size()), argv.data()), c.expected)
            << c.args.back();
    }
}

}  // namespace
