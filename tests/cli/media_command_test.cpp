// velnor-fenzo-cli media, run as the real program: what a file holds, its sound as a
// WAV file, and the same messages and exit codes as the other commands.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "support/test_support.h"
#include "support/wav_bytes.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Exit code, stdout and stderr are kept apart. Tests can then check results on stdout and messages
// on stderr independently.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class MediaCommand : public ::testing::Test {
protected:
    // Every test starts from the same tone.wav in a fresh temporary directory. Tests are skipped
    // when the program was not built.
    void SetUp() override {
        if (!fs::is_regular_file(test::binary_dir() / "velnor-fenzo-cli"))
            GTEST_SKIP() << "velnor-fenzo-cli not built";
        base_ = dir_.path().toStdString();
        // 2.5 s of a 440 Hz tone, 16 kHz mono.
        test::write_file(base_ / "tone.wav", test::pack_wav({.seconds = 2.5}));
    }

    // Prefixes every argument list with "media" and waits up to a minute. A run that does not end
    // normally is recorded as a test failure, but its code and streams are still returned so the
    // calling test can report them.
    Outcome run(const QStringList& args) const {
        QProcess process;
        process.start(QString::fromStdString((test::binary_dir() / "velnor-fenzo-cli").string()),
                      QStringList{"media"} + args);
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }
    QString path(const char* name) const { return QString::fromStdString((base_ / name).string()); }

    QTemporaryDir dir_;
    fs::path base_;
};

// The duration is printed with six decimals, i.e. to the microsecond: 2.5 s becomes "2.500000 s".
// An audio-only file prints no video line in text form and gives a null "video" in the JSON form.
TEST_F(MediaCommand, ProbeShowsLengthToTheMicrosecondAndTheFormat) {
    const Outcome text = run({"probe", path("tone.wav")});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("duration:  2.500000 s\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("audio:     pcm_s16le, 16000 Hz, 1 channel\n"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("video:"), std::string::npos) << text.out;

    const Outcome json = run({"probe", path("tone.wav"), "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const auto parsed = nlohmann::json::parse(json.out);
    EXPECT_DOUBLE_EQ(parsed.at("duration_seconds").get<double>(), 2.5);
    EXPECT_EQ(parsed.at("audio").at("sample_rate"), 16000);
    EXPECT_EQ(parsed.at("audio").at("channels"), 1);
    EXPECT_EQ(parsed.at("audio").at("codec"), "pcm_s16le");
    EXPECT_TRUE(parsed.at("video").is_null());
}

// The first case passes no --rate and expects 16000, the default output rate. Each case overwrites
// the same out.wav.
TEST_F(MediaCommand, DecodeWritesPcmWavAtTheRateAsked) {
    const struct {
        QStringList options;
        int rate;
    } cases[] = {{{}, 16000}, {{"--rate", "44100"}, 44100}, {{"--rate", "8000", "--mono"}, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const Outcome r =
            run(QStringList{"decode", path("tone.wav"), "--out", path("out.wav")} + c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string wav = test::read_file(base_ / "out.wav");
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // Reads an unsigned 32-bit little-endian value at a byte offset. Each byte is widened
        // through unsigned char so that bytes of 0x80 and above do not sign-extend.
        const auto le32 = [&wav](size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
        };
        // In the canonical 44-byte WAV header, offset 24 holds the sample rate.
        EXPECT_EQ(le32(24), static_cast<std::uint32_t>(c.rate));
        // Offset 40 is the data chunk size in bytes, which assumes the data chunk follows fmt
        // directly. For --rate 8000: 2.5 × 8000 = 20000 samples, × 2 bytes = 40000.
        EXPECT_EQ(le32(40), static_cast<std::uint32_t>(2.5 * c.rate) * 2);  // 16-bit mono
    }
}

// Undecodable files exit with code 1 and usage mistakes exit with 2. Every message begins with the
// program name and "media:". notes.mp3 holds plain text despite its extension.
TEST_F(MediaCommand, BadFilesAndUsageGiveTheUsualMessagesAndCodes) {
    test::write_file(base_ / "notes.mp3", "just some words\n");
    const struct {
        QStringList args;
        int code;
        std::string message;
    } cases[] = {
        {{"probe", path("notes.mp3")},
         1,
         "velnor-fenzo-cli media: Cannot decode " + path("notes.mp3").toStdString() +
             ": not a media file this program reads\n"},
        {{"decode", path("notes.mp3"), "--out", path("x.wav")},
         1,
         "velnor-fenzo-cli media: Cannot decode " + path("notes.mp3").toStdString() +
             ": not a media file this program reads\n"},
        {{"probe"}, 2, "velnor-fenzo-cli media: probe needs one FILE\n"},
        {{"play", path("tone.wav")}, 2, "velnor-fenzo-cli media: unknown action 'play'"},
        {{"decode", path("notes.mp3"), "--raw", "--rate", "16000"},
         1,
         "velnor-fenzo-cli media: Cannot decode " + path("notes.mp3").toStdString() +
             ": not a media file this program reads\n"},
        {{"decode", path("tone.wav")},
         2,
         "velnor-fenzo-cli media: decode needs --out OUT.wav or --raw\n"},
        {{"decode", path("tone.wav"), "--raw"},
         2,
         "velnor-fenzo-cli media: --raw needs --rate and no --out\n"},
        {{"decode", path("tone.wav"), "--raw", "--rate", "16000", "--out", path("x.wav")},
         2,
         "velnor-fenzo-cli media: --raw needs --rate and no --out\n"},
        {{"decode", path("tone.wav"), "--out", path("x.wav"), "--rate", "12k"},
         2,
         "velnor-fenzo-cli media: --rate takes a whole number from 1000 to 384000\n"},
        {{"probe", path("tone.wav"), "--loud"}, 2, "velnor-fenzo-cli media: unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        // rfind(message, 0) == 0 holds only when stderr starts with the message. Entries written
        // without a trailing newline, such as the unknown action or option, match just that
        // opening and allow more text after it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
    // Several cases name x.wav as output, including a failed decode. None of these runs may leave
    // that file behind.
    EXPECT_FALSE(fs::exists(base_ / "x.wav"));
}

}  // namespace
}  // namespace vf
