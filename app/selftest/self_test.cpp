/*
 * Runs the command-line self-test. SelfTest fills in default seams for any left empty, and run()
 * opens the log and makes sure a Qt application exists. It then runs four checks in a fixed order,
 * writing one line for each to the output and to the log. A check passes by returning its detail
 * and fails by throwing; run() catches the failure and prints the current exception's trace, so
 * later checks still run. The exit code is 0 only when no check failed.
 */
#include "selftest/self_test.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numbers>

#include "audio/wav_file.h"
#include "crash/crash_handler.h"
#include "matching/scene_matcher.h"
#include "speech/pocketsphinx_recognizer.h"
#include "utils/text.h"

#ifndef VF_POCKETSPHINX_VERSION
// This text is used when the build does not define the version; it appears in the speech engine
// check's detail.
#define VF_POCKETSPHINX_VERSION "unknown version"
#endif

namespace vf {

namespace {

constexpr int TONE_RATE = 22050;
// Half a second at TONE_RATE.
constexpr int TONE_SAMPLES = 22050 / 2;
constexpr double TONE_HZ = 440.0;
// The tone is asked for at a rate other than the one it was written at, so decoding must convert
// it: half a second comes back as about 8000 samples.
constexpr int DECODE_RATE = 16000;

// For example, 0.5 becomes "0.50".
std::string two_decimals(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

// The trace of the exception being handled, for a FAIL line.
std::string failure_trace() {
    // Only meaningful while an exception is being handled, which is why run() calls it inside its
    // catch block.
    return describe_current_exception().trace;
}

}  // namespace

// Index 0, the program's name, is skipped; only an exact match counts, so "--self-test=1" does
// not.
bool self_test_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--self-test") == 0) return true;
    return false;
}

// The defaults decode to one channel and write the log to the system's temporary folder.
// open_main_window has no default, so without it the main window check fails.
SelfTest::SelfTest(SelfTestSeams seams) : seams_(std::move(seams)) {
    if (!seams_.decode)
        seams_.decode = [](const std::string& path, int rate) { return decode_pcm(path, rate, 1); };
    if (!seams_.duration) seams_.duration = audio_duration;
    if (seams_.log_dir.empty()) seams_.log_dir = QDir::tempPath().toStdString();
    out_ = seams_.out ? seams_.out : &std::cout;
}

// std::endl flushes standard output on every line, and the log is flushed after each line too, so
// lines already written survive a crash in a later check. The log is skipped when it could not be
// opened.
void SelfTest::emit_line(const std::string& text) {
    *out_ << text << std::endl;
    if (log_ && *log_) {
        *log_ << text << "\n";
        log_->flush();
    }
}

int SelfTest::run() {
    // Each run replaces the previous log.
    log_ = std::make_unique<std::ofstream>(seams_.log_dir / LOG_NAME,
                                           std::ios::binary | std::ios::trunc);
    std::unique_ptr<QApplication> own_app;
    // A Qt application is created only when the caller has none. argc and argv are static because
    // QApplication requires them to stay valid while it exists; own_app destroys it when run()
    // returns.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "velnor-fenzo";
        static char* argv[] = {name, nullptr};
        own_app = std::make_unique<QApplication>(argc, argv);
    }

    const std::vector<Check> checks = {
        {"Qt main window", [this] { return check_main_window(); }},
        {"Qt Multimedia decode", [this] { return check_decode(); }},
        {"Whisper stack", [this] { return check_speech_engine(); }},
        {"Matcher", [this] { return check_matcher(); }},
    };
    int failed = 0;
    // Every check runs whatever the earlier ones did.
    for (const Check& check : checks) {
        try {
            const std::string detail = check.body();
            emit_line(std::string("OK   ") + check.name + (detail.empty() ? "" : ": " + detail));
        } catch (...) {
            ++failed;
            emit_line(std::string("FAIL ") + check.name + "\n" + failure_trace());
        }
    }

    QCoreApplication::quit();
    emit_line(failed == 0 ? std::string("SELF-TEST PASSED")
                          : "SELF-TEST FAILED (" + std::to_string(failed) + ")");
    // Closes the log file before the exit code is returned.
    log_.reset();
    return failed == 0 ? 0 : 1;
}

// The context is built through the seam, so a failure can be imitated; an exception from building
// it or from opening the window reaches run() as this check's failure.
std::string SelfTest::check_main_window() {
    if (!seams_.open_main_window) throw std::runtime_error("no main window factory");
    std::unique_ptr<AppContext> context = seams_.create_context();
    seams_.open_main_window(*context);
    return {};
}

std::string SelfTest::check_decode() {
    // The folder and the tone file are removed when this function returns.
    QTemporaryDir folder;
    if (!folder.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const std::string path = QDir(folder.path()).filePath("tone.wav").toStdString();
    std::vector<float> tone(TONE_SAMPLES);
    // A sine wave at half amplitude.
    for (int i = 0; i < TONE_SAMPLES; ++i)
        tone[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * TONE_HZ * i / TONE_RATE));
    write_wav(path, tone, TONE_RATE, 1);

    const SampleBuffer samples = seams_.decode(path, DECODE_RATE);
    if (samples.empty()) throw std::runtime_error("decoding " + path + " gave no samples");
    const std::optional<double> duration = seams_.duration(path);
    if (!duration) throw std::runtime_error("cannot measure the length of " + path);
    // For example, 8000 samples at 16000 per second read "0.50s decoded".
    const double decoded = static_cast<double>(samples.size()) / DECODE_RATE;
    return two_decimals(decoded) + "s decoded, duration " + two_decimals(*duration) + "s";
}

std::string SelfTest::check_speech_engine() {
    // The transcriber's engine with its stock model: finding the folder and building a
    // decoder from it loads the engine's libraries and reads the acoustic model.
    const SpeechModel model = find_speech_model("base");
    // Building the recognizer from the model is the check itself; it is given empty options.
    PocketSphinxRecognizer recognizer(model, {});
    return std::string("PocketSphinx ") + VF_POCKETSPHINX_VERSION + ", acoustic model " +
           model.acoustic.string() + " found and loaded";
}

// Matches one subtitle against one scene whose text differs only by a capital letter, both
// normalised the same way. Anything but a single match to scene 1 fails the check.
std::string SelfTest::check_matcher() {
    Subtitle subtitle;
    subtitle.index = 1;
    subtitle.start = 0.0;
    subtitle.end = 1.0;
    subtitle.text = "merhaba dünya";
    subtitle.normalized = normalize_text(subtitle.text);
    Scene scene;
    scene.number = 1;
    scene.text = "Merhaba dünya";
    scene.image = "1.png";
    scene.normalized = normalize_text(scene.text);

    // This default-built matcher does not use the threshold from the configuration.
    const SceneMatcher matcher;
    const std::vector<MatchResult> results = matcher.match({subtitle}, {scene});
    if (results.size() != 1 || !results[0].matched || results[0].scene_number != 1)
        throw std::runtime_error("the subtitle was not matched to scene 1");
    char score[32];
    // The score is printed rounded to a whole number.
    std::snprintf(score, sizeof(score), "%.0f", results[0].score);
    return std::string("score ") + score;
}

}  // namespace vf
