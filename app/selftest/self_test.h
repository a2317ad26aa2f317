#pragma once
// "velnor-fenzo --self-test": checks without any interaction that an installed build works
// on this machine (Qt and the main window, audio decoding, the speech engine, the matcher),
// prints one line per check to standard output and to "vtl-selftest.log" in the temporary
// folder, and answers 0 when everything passed, 1 otherwise.
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/media_decoder.h"
#include "shell/app_context.h"

namespace vf {

// True when any argument after the program's name is "--self-test".
bool self_test_requested(int argc, char** argv);

// What the checks use, replaceable so that a broken machine can be imitated.
struct SelfTestSeams {
    // Builds the application context (by default at the user's configuration folder).
    std::function<std::unique_ptr<AppContext>()> create_context = [] {
        return AppContext::create();
    };
    // Builds the main window with the context, shows it and closes it; throws on failure.
    // The program's entry point provides it (the window library is above this one).
    std::function<void(AppContext&)> open_main_window;
    // Decodes a file to mono samples at a rate (by default Qt Multimedia).
    std::function<SampleBuffer(const std::string& path, int sample_rate)> decode;
    // The file's length in seconds (absent when unreadable).
    std::function<std::optional<double>(const std::string& path)> duration;
    // Where "vtl-selftest.log" is written (by default the system's temporary folder).
    std::filesystem::path log_dir;
    std::ostream* out = nullptr;  // standard output when null
};

class SelfTest {
public:
    explicit SelfTest(SelfTestSeams seams);

    // Runs the four checks in order and returns the exit code.
    int run();

    static constexpr const char* LOG_NAME = "vtl-selftest.log";

private:
    struct Check {
        const char* name;
        std::function<std::string()> body;  // the detail, empty for none; throws on failure
    };

    std::string check_main_window();
    std::string check_decode();
    std::string check_speech_engine();
    std::string check_matcher();
    void emit_line(const std::string& text);

    SelfTestSeams seams_;
    std::ostream* out_;
    std::unique_ptr<std::ofstream> log_;
};

}  // namespace vf
