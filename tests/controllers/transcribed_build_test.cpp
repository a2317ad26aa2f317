// A build from narration audio alone: the subtitles come from the local recognizer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "controllers/build_worker.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Ten scene texts; index i is spoken and rendered as scene i + 1, so the build should yield
// exactly ten clips in this order.
const char* SCENES[] = {
    "The baker woke before the sun and lit the old stone oven.",
    "Snow had fallen all night and covered the quiet market square.",
    "A small boy knocked on the door, asking for bread for his mother.",
    "The baker gave him two warm loaves and a jar of honey.",
    "Days later the boy came back carrying a basket of wild apples.",
    "Together they baked an apple pie that filled the street with its smell.",
    "Neighbours gathered at the window, and soon the shop was full.",
    "By spring the bakery had become the heart of the little town.",
    "The boy learned to knead the dough and shape the loaves himself.",
    "Years later he lit the same oven, before the sun, for his own son.",
};

// The 44 subtracted bytes are the WAV header sox writes for this format, and 32000 is 16000
// samples a second times 2 bytes; a 64,044-byte file gives (64044 − 44) / 32000 = 2.0 seconds.
double wav_seconds(const fs::path& wav) {
    // 16-bit mono at 16 kHz written by sox below: data size / 32000.
    return static_cast<double>(fs::file_size(wav) - 44) / 32000.0;
}

TEST(TranscribedBuild, ClipsStartNearTrueSceneStarts) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    std::string story;
    std::vector<double> true_starts;
    std::string parts;
    double t = 0.0;
    // Each scene adds a Scene/Text/Image block to the story, a placeholder image and its own
    // narration part, so every scene's true start is known exactly.
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i + 1);
        story += "Scene " + n + "\nText: " + SCENES[i] + "\nImage: " + n + ".png\n\n";
        test::write_file(base / "images" / (n + ".png"), "x");
        const fs::path raw = base / ("raw" + n + ".wav");
        const fs::path part = base / ("part" + n + ".wav");
        ASSERT_TRUE(test::run_command("espeak-ng -v en-us -s 155 -w '" + raw.string() + "' '" +
                                      SCENES[i] + "'"));
        ASSERT_TRUE(test::run_command("sox '" + raw.string() + "' -r 16000 -c 1 -b 16 '" +
                                      part.string() + "' pad 0 0.6"));
        // Recorded before t grows, so each start is the summed length of the earlier parts; with
        // parts of 2.5 s and 3.1 s, scene 3 starts at 5.6 s.
        true_starts.push_back(t);
        t += wav_seconds(part);
        parts += " '" + part.string() + "'";
    }
    test::write_file(base / "story.txt", story);
    const fs::path narration = base / "narration.wav";
    ASSERT_TRUE(test::run_command("sox" + parts + " '" + narration.string() + "'"));

    // Only the story, the images folder and the narration are given; the second entry is empty.
    BuildWorker worker(
        {(base / "story.txt").string(), "", (base / "images").string(), narration.string()}, {});
    BuildResult r = worker.execute();
    ASSERT_TRUE(r.auto_subtitle_path);
    // The generated subtitle file is expected beside the narration, named after it with an
    // _auto.srt ending.
    EXPECT_EQ(*r.auto_subtitle_path, (base / "narration_auto.srt").string());
    EXPECT_TRUE(fs::exists(*r.auto_subtitle_path));
    ASSERT_EQ(r.timeline.clips.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(r.timeline.clips[i].scene, static_cast<int>(i) + 1);
        // The first clip starts at the first recognized word, after espeak's lead-in.
        if (i > 0) {
            // Each later clip may start at most 0.3 s away from its scene's true start.
            EXPECT_NEAR(r.timeline.clips[i].start, true_starts[i], 0.3) << "scene " << i + 1;
        }
    }
}

}  // namespace
}  // namespace vf
