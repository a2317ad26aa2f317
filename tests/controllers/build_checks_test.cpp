/*
 * Checks the helpers that word the build's warnings and errors: narration length against the
 * subtitles' end, a count of swapped blocks, and a stopped decoder in English and Turkish. It then
 * runs BuildWorker with inputs that have nothing to match, blocks with swapped times, or a
 * truncated narration, and checks the warnings and errors as the build reports them. Interface
 * language is set globally with set_language, so the test that switches it restores English.
 */
#include "controllers/build_checks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "controllers/build_worker.h"
#include "i18n/i18n.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Gives two subtitles that split 0..end at its midpoint, so the last one ends exactly at end.
std::vector<Subtitle> subtitles_ending_at(double end) {
    return {Subtitle{0, 0.0, end / 2, "first half", "first half"},
            Subtitle{1, end / 2, end, "second half", "second half"}};
}

TEST(BuildChecks, NarrationLengthWarnsOnlyWhenFarFromTheSubtitles) {
    struct Case {
        double narration;
        double subtitles_end;
        const char* warning;  // nullptr: none
    };
    // The allowed gap grows with length. At 10 s, 0.9 s off passes and 1.5 s off warns. At 600 s,
    // 2.5 s off passes and 3.5 s off warns. Times are shown as H:MM:SS.mmm, so 120 s reads
    // 0:02:00.000. The 1e308 case checks that a huge length still gives a message under 200
    // characters.
    const Case cases[] = {
        {59.15, 58.85, nullptr},
        {0.028, 58.85,
         "The narration (0:00:00.028) is much shorter than the subtitles (0:00:58.850); check "
         "that the narration file is complete."},
        {120.0, 58.85,
         "The narration (0:02:00.000) is much longer than the subtitles (0:00:58.850); check "
         "that the subtitles belong to it."},
        {600.0, 597.5, nullptr},  // a few seconds on ten minutes
        {600.0, 596.5, "long"},
        {10.0, 10.9, nullptr},  // short narration: a second is allowed
        {10.0, 11.5, "short"},
        {1e308, 10.0, "long"},
    };
    for (const Case& c : cases) {
        const auto warning =
            narration_length_warning(c.narration, subtitles_ending_at(c.subtitles_end));
        SCOPED_TRACE(c.narration);
        if (!c.warning) {
            // The streamed *warning is evaluated only when the expectation fails. That happens
            // only when a warning is present, so it never dereferences an empty optional.
            EXPECT_FALSE(warning) << *warning;
        } else if (std::string(c.warning) == "short" || std::string(c.warning) == "long") {
            ASSERT_TRUE(warning);
            // Joins "much " with the case's word and "er", giving "much shorter" or "much longer".
            EXPECT_NE(warning->find("much " + std::string(c.warning) + "er"), std::string::npos);
            EXPECT_LT(warning->size(), 200u) << *warning;
        } else {
            ASSERT_TRUE(warning);
            EXPECT_EQ(*warning, c.warning);
        }
    }
}

TEST(BuildChecks, SwappedBlocksAreCountedInOneWarning) {
    EXPECT_FALSE(swapped_blocks_warning(0));
    EXPECT_EQ(swapped_blocks_warning(1).value(),
              "1 block ended before it started; its times were swapped.");
    EXPECT_EQ(swapped_blocks_warning(3).value(),
              "3 blocks ended before they started; their times were swapped.");
}

TEST(BuildChecks, StoppedDecoderIsWordedInTheInterfaceLanguage) {
    const DecoderStopped crashed("/n/voice.mp3", DecoderStopped::Why::crashed);
    const DecoderStopped stalled("/n/voice.mp3", DecoderStopped::Why::stalled);
    EXPECT_EQ(decoder_stopped_message(crashed),
              "Cannot decode /n/voice.mp3: the decoder stopped unexpectedly.");
    EXPECT_EQ(decoder_stopped_message(stalled),
              "Cannot decode /n/voice.mp3: the decoder stopped responding.");
    // The Turkish message is captured first, and English is restored before comparing. A mismatch
    // then cannot leave later tests running in Turkish.
    set_language("tr");
    const std::string turkish = decoder_stopped_message(crashed);
    set_language("en");
    EXPECT_EQ(turkish, "/n/voice.mp3 çözümlenemedi: çözücü beklenmedik biçimde durdu.");
}

// Builds through the worker, so the checks are seen where the user meets them.
class BuildWithBrokenInputs : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
    fs::path base() const { return fs::path(dir_.path().toStdString()); }
    // Writes the given story and subtitles plus one placeholder image. It gives no narration
    // (nullopt) and runs the worker with default services through execute on this thread, so
    // errors arrive as exceptions.
    BuildResult build(const std::string& story, const std::string& srt) {
        test::write_file(base() / "story.txt", story);
        test::write_file(base() / "subs.srt", srt);
        test::write_file(base() / "images" / "1.png", "x");
        BuildWorker worker({(base() / "story.txt").string(), (base() / "subs.srt").string(),
                            (base() / "images").string(), std::nullopt},
                           {});
        return worker.execute();
    }
    QTemporaryDir dir_;
};

TEST_F(BuildWithBrokenInputs, NothingToMatchFailsWithTheReason) {
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nHello there.\n";
    struct Case {
        std::string story;
        std::string srt;
        std::string message;
    };
    // The cases are: a story whose texts are empty or spaces only, a story whose only text is
    // "...", and subtitles whose blocks are empty or hold only an empty italic tag. Each case
    // expects its exact reason.
    const Case cases[] = {
        {"Scene 1\nText:\nImage: 1.png\n\nScene 2\nText:   \nImage: 1.png\n", srt,
         "The story's scenes have no text to match."},
        {"Scene 1\nText: ...\nImage: 1.png\n", srt, "The story's scenes have no text to match."},
        {"Scene 1\nText: Hello there.\nImage: 1.png\n",
         "1\n00:00:01,000 --> 00:00:02,000\n\n\n2\n00:00:03,000 --> 00:00:04,000\n<i></i>\n",
         "The subtitles have no text to match."},
    };
    for (const Case& c : cases) {
        try {
            build(c.story, c.srt);
            ADD_FAILURE() << "built: " << c.story;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.story;
        }
    }
}

TEST_F(BuildWithBrokenInputs, SwappedTimesBuildWithOneWarning) {
    const BuildResult r =
        build("Scene 1\nText: Hello there.\nImage: 1.png\n",
              "1\n00:00:02,000 --> 00:00:01,000\nHello\n\n2\n00:00:04,000 --> 00:00:03,000\n"
              "there.\n\n3\n00:00:06,000 --> 00:00:05,000\nHello there.\n");
    // All three blocks have end before start, yet exactly one counted warning must appear. The
    // build still produces clips.
    EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(),
                         "3 blocks ended before they started; their times were swapped."),
              1)
        << ::testing::PrintToString(r.warnings);
    EXPECT_FALSE(r.timeline.clips.empty());
}

// The sample narration is cut to its first 4096 bytes. The build must then give exactly one
// warning, and that warning names the subtitles' length of 0:00:58.850.
TEST(BuildWithTruncatedNarration, WarnsWithBothLengths) {
    test::ensure_gui_app();
    const fs::path samples = test::source_dir() / "samples";
    QTemporaryDir dir;
    const fs::path cut = fs::path(dir.path().toStdString()) / "narration.wav";
    test::write_file(cut, test::read_file(samples / "narration.wav").substr(0, 4096));
    BuildWorker worker({(samples / "story.txt").string(), (samples / "narration.srt").string(),
                        (samples / "images").string(), cut.string()},
                       {});
    const BuildResult r = worker.execute();
    ASSERT_EQ(r.warnings.size(), 1u) << ::testing::PrintToString(r.warnings);
    EXPECT_NE(r.warnings[0].find("much shorter than the subtitles (0:00:58.850)"),
              std::string::npos)
        << r.warnings[0];
}

}  // namespace
}  // namespace vf
