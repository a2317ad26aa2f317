// The child decoder seen from the parent: stand-in programs crash, hang, refuse the file
// or send samples, and the parent turns each into samples or a message naming the file.
#include "audio/decode_process.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>

#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* AUDIO = "/narration/voice.wav";

class ChildDecoder : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the stand-in decoders are shell scripts";
#endif
    }

    // A stand-in for the command line program, run with its decode arguments.
    DecodeProcess program(const std::string& body, std::chrono::milliseconds stall = 30s) {
        const fs::path path = fs::path(dir_.path().toStdString()) / "decoder";
        test::write_file(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return {path.string(), stall};
    }

    QTemporaryDir dir_;
};

struct StoppedCase {
    const char* name;
    const char* script;
    DecoderStopped::Why why;
    const char* message;
};

TEST_F(ChildDecoder, CrashOrSilenceBecomesAMessageNamingTheFile) {
    const StoppedCase cases[] = {
        {"killed by a signal", "printf 'abcd'; kill -SEGV $$", DecoderStopped::Why::crashed,
         "the decoder stopped unexpectedly"},
        {"aborted", "kill -ABRT $$", DecoderStopped::Why::crashed,
         "the decoder stopped unexpectedly"},
        {"failed without saying why", "echo 'GLib-ERROR: out of memory' >&2; exit 133",
         DecoderStopped::Why::crashed, "the decoder stopped unexpectedly"},
        {"hung", "exec sleep 30", DecoderStopped::Why::stalled, "the decoder stopped responding"},
    };
    // Long enough for a loaded machine to start a shell, short enough to wait for.
    constexpr auto stall_limit = 1500ms;
    for (const StoppedCase& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        try {
            decode_mono_in_child(program(c.script, stall_limit), AUDIO, 16000);
            ADD_FAILURE() << "no error";
        } catch (const DecoderStopped& e) {
            EXPECT_EQ(e.why(), c.why);
            EXPECT_EQ(e.path(), AUDIO);
            EXPECT_EQ(e.what(), std::string("Cannot decode ") + AUDIO + ": " + c.message);
        }
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// The child's own refusal is the file's fault and reaches the user word for word.
TEST_F(ChildDecoder, RefusalPassesThrough) {
    const DecodeProcess refusing = program(
        "echo 'some decoder chatter' >&2\n"
        "echo 'velnor-fenzo-cli media: Cannot decode /narration/voice.wav: not a WAV "
        "file' >&2\nexit 1");
    try {
        decode_mono_in_child(refusing, AUDIO, 16000);
        ADD_FAILURE() << "no error";
    } catch (const DecoderStopped& e) {
        ADD_FAILURE() << "taken for a crash: " << e.what();
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "Cannot decode /narration/voice.wav: not a WAV file");
    }
}

TEST_F(ChildDecoder, MissingProgramIsADecodeError) {
    const DecodeProcess missing{(fs::path(dir_.path().toStdString()) / "nothing").string()};
    try {
        decode_mono_in_child(missing, AUDIO, 16000);
        ADD_FAILURE() << "no error";
    } catch (const DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot decode /narration/voice.wav: the decoder "
                                             "could not be started"),
                  std::string::npos)
            << e.what();
    }
}

// Three floats (1, -0.5, 0.25) and part of a fourth, in two writes with a pause between.
TEST_F(ChildDecoder, SamplesArriveWholeAndInOrder) {
    const DecodeProcess sending = program(
        R"(printf '\000\000\200\077\000\000\000\277'; sleep 0.2; printf '\000\000\200\076\001\002')");
    const SampleBuffer samples = decode_mono_in_child(sending, AUDIO, 16000);
    EXPECT_EQ(samples, (SampleBuffer{1.0f, -0.5f, 0.25f}));
}

TEST_F(ChildDecoder, CancellingKillsTheChildAtOnce) {
    const DecodeProcess slow = program(R"(printf '\000\000\200\077'; exec sleep 30)");
    QElapsedTimer clock;
    clock.start();
    const SampleBuffer samples =
        decode_mono_in_child(slow, AUDIO, 16000, [&clock] { return clock.elapsed() > 1500; });
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(samples, SampleBuffer{1.0f});
}

}  // namespace
}  // namespace vf
