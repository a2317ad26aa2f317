// Damaged narration given to the real program: it reports the file and carries on or
// stops with an error, and never dies inside a media decoder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "support/wav_bytes.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// What one run of the build command left behind. exited_normally is false when the process died
// rather than returning, which is how these tests tell a decoder dying from a reported failure.
// output holds stdout and stderr together.
struct Outcome {
    bool exited_normally;
    int code;
    std::string output;
};

// Runs the real program's build command over story.txt and the images folder under base, with
// audio as either one narration file or a folder of split files, and waits up to two minutes. No
// subtitle file is passed, so the narration itself has to be read.
Outcome build(const fs::path& base, const fs::path& audio) {
    QProcess process;
    // Merged channels let readAll return messages from both streams, so the searches below pass
    // whichever stream the program writes a message to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString((test::binary_dir() / "velnor-fenzo-cli").string()),
                  {"build", "--story", QString::fromStdString((base / "story.txt").string()),
                   "--images", QString::fromStdString((base / "images").string()), "--audio",
                   QString::fromStdString(audio.string()), "--out",
                   QString::fromStdString((base / "project.json").string())});
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit, process.exitCode(),
            process.readAll().toStdString()};
}

class CorruptNarration : public ::testing::TestWithParam<const char*> {
protected:
    // Picks the damaged WAV by the test parameter. Any value other than "huge-rate" gives the
    // flipped-tag bytes.
    std::string bytes() const {
        return std::string(GetParam()) == "huge-rate" ? test::huge_rate_wav()
                                                      : test::flipped_tag_wav();
    }
    void SetUp() override {
        if (!fs::is_regular_file(test::binary_dir() / "velnor-fenzo-cli"))
            GTEST_SKIP() << "velnor-fenzo-cli not built";
        base_ = dir_.path().toStdString();
        // Two scenes, each naming its own image. The image files hold the single byte "x" rather
        // than a picture.
        test::write_file(base_ / "story.txt",
                         "Scene 1\nText: Hello there.\nImage: 1.png\n\n"
                         "Scene 2\nText: Goodbye.\nImage: 2.png\n");
        test::write_file(base_ / "images" / "1.png", "x");
        test::write_file(base_ / "images" / "2.png", "x");
    }
    QTemporaryDir dir_;
    fs::path base_;
};

// Without subtitles the narration is transcribed: the build fails naming the file.
TEST_P(CorruptNarration, SingleFileFailsNamingIt) {
    const fs::path audio = base_ / "narration.wav";
    test::write_file(audio, bytes());
    const Outcome r = build(base_, audio);
    ASSERT_TRUE(r.exited_normally) << r.output;
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("Cannot decode " + audio.string()), std::string::npos) << r.output;
}

// One damaged file of a split folder: the build completes with a warning naming it.
TEST_P(CorruptNarration, SplitFolderWarnsNamingTheFile) {
    // The folder holds a readable one-second WAV first and the damaged file second. This way the
    // build has a good part to carry on with while it warns about the other.
    const fs::path folder = base_ / "narration";
    test::write_file(folder / "01.wav", test::pack_wav({.seconds = 1.0}));
    test::write_file(folder / "02.wav", bytes());
    const Outcome r = build(base_, folder);
    ASSERT_TRUE(r.exited_normally) << r.output;
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Narration file " + (folder / "02.wav").string() + " cannot be read"),
              std::string::npos)
        << r.output;
    // The split files are reported as not merged into one narration, beside the per-file warning
    // checked above.
    EXPECT_NE(r.output.find("were not joined"), std::string::npos) << r.output;
}

// The name generator turns the two parameters into readable test names, HugeRate and FlippedTag.
INSTANTIATE_TEST_SUITE_P(Files, CorruptNarration, ::testing::Values("huge-rate", "flipped-tag"),
                         [](const auto& info) {
                             return std::string(info.param) == "huge-rate" ? "HugeRate"
                                                                           : "FlippedTag";
                         });

}  // namespace
}  // namespace vf
