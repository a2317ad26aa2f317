/*
 * Runs BuildWorker end to end, on the bundled sample project and on small inputs written to
 * temporary directories. A build can take a story, subtitles or narration to transcribe, an image
 * folder, and narration as one file or a folder of split files. The execute helper builds
 * synchronously and surfaces failures as exceptions, and BuildServices lets a test replace
 * transcription. The tests cover clip order and cut points, the progress sequence, refused inputs,
 * missing images, Turkish numbers written differently, split folders, the merged narration, and
 * cancelling from a progress handler while the worker runs on its own thread.
 */
#include "controllers/build_worker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <filesystem>

#include "subtitle/srt_parser.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::write_file;

fs::path samples() {
    return test::source_dir() / "samples";
}

// Builds a worker and runs execute on the calling thread, returning its BuildResult.
// Default-constructed services are used unless a test passes its own.
BuildResult execute(BuildInputs inputs, BuildServices services = {}) {
    BuildWorker worker(std::move(inputs), std::move(services));
    return worker.execute();
}

// The sample's eight scenes must give eight clips, clip i on scene i+1 with image i+1.png. Each
// clip starts exactly where the previous one ends.
TEST(BuildWorker, SampleProjectEveryClipStartsOnItsScene) {
    test::ensure_gui_app();
    BuildResult r =
        execute({(samples() / "story.txt").string(), (samples() / "narration.srt").string(),
                 (samples() / "images").string(), (samples() / "narration.wav").string()});
    ASSERT_EQ(r.scenes.size(), 8u);
    ASSERT_EQ(r.timeline.clips.size(), 8u);
    for (size_t i = 0; i < r.timeline.clips.size(); ++i) {
        const Clip& clip = r.timeline.clips[i];
        EXPECT_EQ(clip.scene, static_cast<int>(i) + 1);
        EXPECT_EQ(clip.image, std::to_string(i + 1) + ".png");
        if (i > 0) {
            EXPECT_DOUBLE_EQ(clip.start, r.timeline.clips[i - 1].end);
        }
    }
    // Cuts fall on subtitle starts.
    for (const Clip& clip : r.timeline.clips) {
        // A cut counts only if it sits at 0 or exactly on some subtitle's start. Exact double
        // comparison expects clip starts to be copied from subtitle times unchanged.
        bool on_boundary = clip.start == 0.0;
        for (const Subtitle& s : r.subtitles) on_boundary |= s.start == clip.start;
        EXPECT_TRUE(on_boundary) << clip.start;
    }
    // The sample narration is expected to measure about 59.15 s, within 0.1 s.
    EXPECT_NEAR(r.audio_duration, 59.15, 0.1);
    EXPECT_TRUE(r.warnings.empty());
}

TEST(BuildWorker, ProgressMessagesInOrder) {
    test::ensure_gui_app();
    BuildWorker worker({(samples() / "story.txt").string(), (samples() / "narration.srt").string(),
                        (samples() / "images").string(), std::nullopt},
                       {});
    std::vector<std::pair<std::string, int>> seen;
    QObject::connect(&worker, &BuildWorker::progressed,
                     [&](const QString& m, int p) { seen.emplace_back(m.toStdString(), p); });
    worker.execute();
    // There must be at least six messages: the three fixed opening steps, a matching total and
    // Done, with room for more in between.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.front(), std::make_pair(std::string("Parsing story..."), 2));
    EXPECT_EQ(seen[1], std::make_pair(std::string("Parsing subtitles..."), 8));
    EXPECT_EQ(seen[2], std::make_pair(std::string("Scanning images..."), 12));
    EXPECT_EQ(seen.back(), std::make_pair(std::string("Done"), 100));
    bool saw_matching_total = false;
    for (const auto& [m, p] : seen)
        saw_matching_total |= (m == "Matching subtitles... 19/19" && p == 95);
    EXPECT_TRUE(saw_matching_total);
    // Percentages may repeat but never go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].second, seen[i - 1].second);
}

TEST(BuildWorker, NoSubtitlesAndNoAudioFails) {
    QTemporaryDir dir;
    const fs::path story = fs::path(dir.path().toStdString()) / "story.txt";
    write_file(story, "Scene 1\nText: Hello there.\nImage: 1.png\n");
    try {
        // An empty subtitle path together with no narration must fail with this exact message.
        execute({story.string(), "", dir.path().toStdString(), std::nullopt});
        ADD_FAILURE() << "build succeeded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(
            e.what(),
            "Subtitle file is missing and no audio file is provided for auto-transcription.");
    }
}

// One narration file in a folder is that file: it is what gets transcribed and measured.
TEST(BuildWorker, FolderWithOneNarrationFileUsesThatFile) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path talk = base / "narration" / "talk.wav";
    ASSERT_TRUE(test::make_tone_wav(talk, 2.0));
    write_file(base / "story.txt", "Scene 1\nText: Hello there.\nImage: 1.png\n");
    write_file(base / "images" / "1.png", "x");
    BuildServices services;
    std::string transcribed;
    // Transcription is replaced by a lambda that records the audio path it was given and returns a
    // fixed one-block SRT spanning 0–2 s. No real transcription runs.
    services.transcribe = [&](const std::string& audio, const auto&, const auto&,
                              const std::string&) {
        transcribed = audio;
        return std::string("1\n00:00:00,000 --> 00:00:02,000\nHello there.\n");
    };
    BuildResult r = execute({(base / "story.txt").string(), "", (base / "images").string(),
                             talk.parent_path().string()},
                            services);
    EXPECT_EQ(transcribed, talk.string());
    ASSERT_TRUE(r.auto_subtitle_path);
    // The generated subtitles are written beside the audio as its stem plus "_auto.srt".
    EXPECT_EQ(*r.auto_subtitle_path, (base / "narration" / "talk_auto.srt").string());
    EXPECT_NEAR(r.audio_duration, 2.0, 0.01);
    ASSERT_EQ(r.timeline.clips.size(), 1u);
}

// A narration that holds no audio would build a timeline against 0:00 of sound.
TEST(BuildWorker, BrokenNarrationIsRefused) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    write_file(base / "story.txt", "Scene 1\nText: Hello there.\nImage: 1.png\n");
    write_file(base / "subs.srt", "1\n00:00:00,000 --> 00:00:02,000\nHello there.\n");
    write_file(base / "images" / "1.png", "x");
    const fs::path good = base / "good.wav";
    ASSERT_TRUE(test::make_tone_wav(good, 1.0));
    const std::string wav = test::read_file(good);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.substr(36, 4), "data") << "a canonical 44-byte header";
    // Returns a copy of the good WAV with bytes overwritten at offset. The cases are: an empty
    // file, only the 44-byte header with a zero data size (offset 40), a zero sample rate (offset
    // 24), and zero channels (offset 22).
    auto patched = [&](size_t offset, std::string bytes) {
        std::string copy = wav;
        copy.replace(offset, bytes.size(), bytes);
        return copy;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"header only", patched(40, std::string(4, '\0')).substr(0, 44)},
        {"zero rate", patched(24, std::string(4, '\0'))},
        {"zero channels", patched(22, std::string(2, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path audio = base / (std::string(c.name) + ".wav");
        write_file(audio, c.bytes);
        try {
            execute({(base / "story.txt").string(), (base / "subs.srt").string(),
                     (base / "images").string(), audio.string()});
            ADD_FAILURE() << "built with a broken narration";
        } catch (const std::exception& e) {
            // The refusal must name the broken file and mention the narration.
            EXPECT_NE(std::string(e.what()).find(audio.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("narration"), std::string::npos) << e.what();
        }
    }
}

// Scene 9 names 9.jpg, which does not exist, and 1.png holds text rather than a picture. The build
// still has to complete with exactly one warning and one clip covering 0–4 s.
TEST(BuildWorker, MissingImageWarnsAndBuildCompletes) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    write_file(base / "story.txt",
               "Scene 1\nText: The cat sat on the mat.\nImage: 1.png\n\n"
               "Scene 9\nText: The dog ran into the garden.\nImage: 9.jpg\n");
    write_file(base / "subs.srt",
               "1\n00:00:00,000 --> 00:00:02,000\nThe cat sat on the mat.\n\n"
               "2\n00:00:02,000 --> 00:00:04,000\nThe dog ran into the garden.\n");
    write_file(base / "images" / "1.png", "not really a png");
    BuildResult r = execute({(base / "story.txt").string(), (base / "subs.srt").string(),
                             (base / "images").string(), std::nullopt});
    EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(), "Missing image: 9.jpg (Scene 9)"),
              1);
    // The block whose image is missing never cuts: the first image keeps showing.
    ASSERT_EQ(r.timeline.clips.size(), 1u);
    EXPECT_DOUBLE_EQ(r.timeline.clips[0].end, 4.0);
}

// A Turkish story and the user's own subtitles may write a number differently: digits
// with their suffix on one side, the words as read aloud on the other.
TEST(BuildWorker, TurkishNumbersMatchWhetherWrittenOrSpelledOut) {
    // The pairs cover a year with a suffix against the spoken year, a decade, an ordinal, and a
    // decimal comma against "virgül". Each must match its own scene.
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const struct {
        const char* scene;
        const char* subtitle;
    } pairs[] = {
        {"Ali 1952'de doğdu.", "Ali bin dokuz yüz elli iki de doğdu."},
        {"Ali 1970'lerde evlendi.", "Ali bin dokuz yüz yetmişlerde evlendi."},
        {"Kızı yüz on yedinci sırada bekledi.", "Kızı 117'nci sırada bekledi."},
        {"Oğlu 2,5 altın ödedi.", "Oğlu iki virgül beş altın ödedi."},
    };
    std::string story;
    std::string subtitles;
    for (size_t i = 0; i < std::size(pairs); ++i) {
        const std::string n = std::to_string(i + 1);
        story += "Scene " + n + "\nText: " + pairs[i].scene + "\nImage: " + n + ".png\n\n";
        // Times are built as "00:00:0" plus one digit. That holds while 2*i+2 stays at or below 9,
        // which covers these four pairs; a fifth pair would produce "00:00:010".
        subtitles += n + "\n00:00:0" + std::to_string(2 * i) + ",000 --> 00:00:0" +
                     std::to_string(2 * i + 2) + ",000\n" + pairs[i].subtitle + "\n\n";
        write_file(base / "images" / (n + ".png"), "x");
    }
    write_file(base / "story.txt", story);
    write_file(base / "subs.srt", subtitles);
    const BuildResult r = execute({(base / "story.txt").string(), (base / "subs.srt").string(),
                                   (base / "images").string(), std::nullopt});
    // There is one match per subtitle, each matched to the scene with the same index.
    ASSERT_EQ(r.matches.size(), std::size(pairs));
    for (size_t i = 0; i < std::size(pairs); ++i) {
        EXPECT_TRUE(r.matches[i].matched) << pairs[i].subtitle;
        EXPECT_EQ(r.matches[i].scene_number, static_cast<int>(i) + 1) << pairs[i].subtitle;
    }
}

// The folder holds a 1.0 s tone, a 1.5 s tone and a text file. The story has two scenes but there
// are three images. Each file must give one clip, so the third gets image 3.png and a scene with
// placeholder text.
TEST(BuildWorker, SplitAudioFolderMakesOneClipPerFile) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path audio = base / "audio";
    ASSERT_TRUE(test::make_tone_wav(audio / "01.wav", 1.0));
    ASSERT_TRUE(test::make_tone_wav(audio / "02.wav", 1.5));
    write_file(audio / "03.wav", "this is not audio");  // undecodable: lasts 3 s
    write_file(
        base / "story.txt",
        "Scene 1\nText: First part.\nImage: 1.png\n\nScene 2\nText: Second part.\nImage: 2.png\n");
    write_file(base / "images" / "1.png", "x");
    write_file(base / "images" / "2.png", "x");
    write_file(base / "images" / "3.png", "x");

    BuildResult r =
        execute({(base / "story.txt").string(), "", (base / "images").string(), audio.string()});
    ASSERT_EQ(r.timeline.clips.size(), 3u);
    EXPECT_NEAR(r.timeline.clips[0].end, 1.0, 0.01);
    EXPECT_NEAR(r.timeline.clips[1].end, 2.5, 0.01);
    // A 1e-9 tolerance is used because the undecodable file's 3-second length is assigned, not
    // measured from sound.
    EXPECT_NEAR(r.timeline.clips[2].end - r.timeline.clips[2].start, 3.0, 1e-9);
    EXPECT_EQ(r.timeline.clips[2].image, "3.png");
    ASSERT_EQ(r.scenes.size(), 3u);
    EXPECT_EQ(r.scenes[2].text, "Sahne 3");
    EXPECT_DOUBLE_EQ(r.timeline.duration, r.timeline.clips[2].end);
    EXPECT_DOUBLE_EQ(r.audio_duration, r.timeline.duration);
    ASSERT_TRUE(r.auto_subtitle_path);
    EXPECT_EQ(fs::path(*r.auto_subtitle_path).filename(), "split_subtitles_auto.srt");
    SrtParser srt;
    // The generated subtitles have one block per file, and the second carries the second scene's
    // text.
    auto subs = srt.parse_file(*r.auto_subtitle_path);
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1].text, "Second part.");
    // The undecodable file makes the merge fail; the build goes on without it.
    EXPECT_FALSE(r.auto_audio_path);
}

TEST(BuildWorker, SplitAudioMergesNarration) {
    test::ensure_gui_app();
    QTemporaryDir dir;
    const fs::path audio = fs::path(dir.path().toStdString()) / "audio";
    ASSERT_TRUE(test::make_tone_wav(audio / "1.wav", 0.5));
    ASSERT_TRUE(test::make_tone_wav(audio / "2.wav", 0.5));
    // Only the audio folder is given: the story and subtitle paths are empty and there is no image
    // folder. Two 0.5 s tones must be merged into narration_combined.wav inside that folder.
    BuildResult r = execute({"", "", std::nullopt, audio.string()});
    ASSERT_TRUE(r.auto_audio_path);
    EXPECT_EQ(*r.auto_audio_path, (audio / "narration_combined.wav").string());
    EXPECT_TRUE(fs::exists(*r.auto_audio_path));
    EXPECT_EQ(r.timeline.clips.size(), 2u);
    EXPECT_EQ(r.timeline.clips[0].image, "1.jpg");  // no image folder: the number's default name
}

TEST(BuildWorker, CancelDuringMatchingDeliversNothing) {
    test::ensure_gui_app();
    // Enough blocks for the matcher to work in several chunks.
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    std::string story, srt;
    // 100 scenes and 3000 subtitle blocks, one per second, with zero-padded minutes and seconds.
    // For example, b = 75 gives "00:01:15,000 --> 00:01:15,900", and the last block starts at
    // 49:59.
    for (int s = 1; s <= 100; ++s)
        story += "Scene " + std::to_string(s) + "\nText: Scene number " + std::to_string(s) +
                 " tells of the river, the mill and the miller's daughter.\nImage: 1.png\n\n";
    for (int b = 0; b < 3000; ++b)
        srt += std::to_string(b + 1) + "\n00:" + (b / 60 < 10 ? "0" : "") + std::to_string(b / 60) +
               ":" + (b % 60 < 10 ? "0" : "") + std::to_string(b % 60) +
               ",000 --> 00:" + (b / 60 < 10 ? "0" : "") + std::to_string(b / 60) + ":" +
               (b % 60 < 10 ? "0" : "") + std::to_string(b % 60) + ",900\nthe river and the mill " +
               std::to_string(b) + "\n\n";
    write_file(base / "story.txt", story);
    write_file(base / "subs.srt", srt);
    write_file(base / "images" / "1.png", "x");
    BuildWorker worker({(base / "story.txt").string(), (base / "subs.srt").string(),
                        (base / "images").string(), std::nullopt},
                       {});
    // DirectConnection runs the handler on the worker's thread at the moment the first "Matching"
    // progress is emitted, so cancel() lands while matching is under way rather than after it
    // ends.
    QObject::connect(
        &worker, &BuildWorker::progressed, &worker,
        [&](const QString& m, int) {
            if (m.startsWith("Matching")) worker.cancel();
        },
        Qt::DirectConnection);
    QSignalSpy ok(&worker, &BuildWorker::finished_ok);
    QSignalSpy failed(&worker, &BuildWorker::failed);
    // start and wait run the build on its own thread and give it up to a minute to stop.
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    // Delivers any finished_ok or failed signal queued to this thread, so the spies would count
    // it. After a cancel, neither may arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(ok.count(), 0);
    EXPECT_EQ(failed.count(), 0);
}

}  // namespace
}  // namespace vf
