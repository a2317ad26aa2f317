/*
 * Checks StoryParser against story text and files. parse reads "Scene / Text / Image" blocks, in
 * English or Turkish keywords and many layouts, into numbered scenes with text, image name and
 * normalized text. Its warnings start empty on each call. parse_file reads from disk and, only
 * when a list of image names is passed, splits plain text automatically, which auto_split() and
 * one warning report. Further tests pin the exact no-scenes message, the error type for unreadable
 * files, survival of random bytes and very large inputs.
 */
#include "story/story_parser.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <system_error>

#include "support/test_support.h"
#include "utils/text.h"

namespace vf {
namespace {

// One scene's expected number, text and image; normalized text is not compared through this.
struct Expected {
    int number;
    std::string text;
    std::string image;
};

struct StoryCase {
    const char* name;
    std::string file;
    std::vector<Expected> scenes;
};

// ASSERT_EQ returns from the helper on a size mismatch, so the loop never indexes past scenes.
// SCOPED_TRACE tags each failure with its index.
void expect_scenes(const std::vector<Scene>& scenes, const std::vector<Expected>& expected) {
    ASSERT_EQ(scenes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scenes[i].number, expected[i].number);
        EXPECT_EQ(scenes[i].text, expected[i].text);
        EXPECT_EQ(scenes[i].image, expected[i].image);
    }
}

TEST(StoryParser, ReadsEveryLayout) {
    // The cases fix these rules. Text over several lines joins with single spaces, and a header's
    // title or trailing marks are dropped. A narration line starting with the header word stays
    // text, and words like "Voice over" may come before a label. A capital word or single capital
    // letter before unlabelled text is dropped as a label. Quotes around names are stripped, and
    // without a text label only quoted passages are kept. An image label with words after it on
    // the same line stays in the text.
    const std::vector<StoryCase> cases = {
        {"multi-line fields with separator",
         "Scene 1\nText:\nWelcome to the show.\nSecond line.\nImage:\n1.png\n----------------\n"
         "Scene 2\nText: Next one.\nImage: 2.png",
         {{1, "Welcome to the show. Second line.", "1.png"}, {2, "Next one.", "2.png"}}},
        {"single-line Turkish",
         "Sahne 01 Metin: You close your eyes. Görsel: 01.jpg\n"
         "Sahne 02 Metin: Everyone thinks... Görsel: 02.jpg",
         {{1, "You close your eyes.", "01.jpg"}, {2, "Everyone thinks...", "02.jpg"}}},
        {"titled header",
         "Scene 1 — Intro\nText: Hello there.\nImage: a.jpg",
         {{1, "Hello there.", "a.jpg"}}},
        {"narration beginning with the header word",
         "Scene 1\nText:\nIt was night.\nSahne 3 was dark.\nImage: 1.jpg",
         {{1, "It was night. Sahne 3 was dark.", "1.jpg"}}},
        {"markdown headings and narration words",
         "## Scene 2:\nVoice over text: Hi.\nResim: x.jpeg\n#Sahne#3\nNarration Metni: Ok\n"
         "Video: 'clip 3.mp4'",
         {{2, "Hi.", "x.jpeg"}, {3, "Ok", "clip 3.mp4"}}},
        {"capital label before unlabelled text",
         "Scene 1\n— INTRO — You close your eyes.\nImage: 1.jpg",
         {{1, "You close your eyes.", "1.jpg"}}},
        {"single capital taken as a label",
         "Scene 2\nA man walked in.\nImage: 2.jpg",
         {{2, "man walked in.", "2.jpg"}}},
        {"image name on a later line",
         "Scene 1\nText: hi\nImage:\n\n'pic 1.png'",
         {{1, "hi", "pic 1.png"}}},
        {"mid-line image label without a file name",
         "Scene 1 Text: hello image: later words here",
         {{1, "hello image: later words here", ""}}},
        {"CR LF and upper-case Turkish keywords",
         "SAHNE 1\r\nMETİN: Gece oldu.\r\nGÖRSEL: \"gece.png\"\r\n",
         {{1, "Gece oldu.", "gece.png"}}},
        {"quoted passages without a label",
         "Scene 4:\n“Hello,” she said. \"Goodbye.\"\nMedya: 4.mp4",
         {{4, "Hello, Goodbye.", "4.mp4"}}},
        {"empty text field and no image label",
         "Scene 7\nText:\n\n***\nScene 8\nText: b",
         {{7, "", ""}, {8, "b", ""}}},
        {"header followed by voiceover label and other marks",
         "Scene: 5 -\nVoiceover metin: Five\nimage: 5.webp",
         {{5, "Five", "5.webp"}}},
    };
    // A fresh parser per case keeps warnings from leaking between cases, and no layout may produce
    // a warning.
    for (const StoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoryParser parser;
        const std::vector<Scene> scenes = parser.parse(c.file);
        expect_scenes(scenes, c.scenes);
        EXPECT_TRUE(parser.warnings().empty());
    }
}

TEST(StoryParser, NormalizesSceneText) {
    StoryParser parser;
    const auto scenes = parser.parse("Scene 1\nText: Hello, World!\nImage: 1.jpg");
    ASSERT_EQ(scenes.size(), 1u);
    // The parser's result is compared with the shared normalize_text, so the parser must not apply
    // rules of its own. The emptiness check stops both sides agreeing on nothing.
    EXPECT_EQ(scenes[0].normalized, normalize_text("Hello, World!"));
    EXPECT_FALSE(scenes[0].normalized.empty());
}

TEST(StoryParser, KeepsDuplicateNumbersWithOneWarning) {
    StoryParser parser;
    const auto scenes = parser.parse(
        "Scene 1\nText: a\nImage: 1.jpg\nScene 1\nText: b\nImage: 2.jpg\nScene 1\nText: c");
    // All three duplicates are kept in file order, yet only one warning is raised for the repeated
    // number.
    expect_scenes(scenes, {{1, "a", "1.jpg"}, {1, "b", "2.jpg"}, {1, "c", ""}});
    EXPECT_EQ(parser.warnings(),
              std::vector<std::string>{"Duplicate scene number 1 in story; the first occurrence "
                                       "is used for lookups."});
    // The next parse starts with a clean slate.
    parser.parse("Scene 1\nText: a");
    EXPECT_TRUE(parser.warnings().empty());
}

TEST(StoryParser, TextWithoutHeaderIsAnError) {
    // A number running into letters, empty text, text with no header, and a header word followed
    // by narration on one line must all throw exactly STORY_NO_SCENES_MESSAGE.
    for (const char* text : {"Scene 12abc\nText: a", "", "just some narration.",
                             "Scene 3 was dark and cold.\nIt rained."}) {
        SCOPED_TRACE(text);
        StoryParser parser;
        try {
            parser.parse(text);
            FAIL() << "no error";
        } catch (const StoryParseError& e) {
            EXPECT_EQ(std::string(e.what()), STORY_NO_SCENES_MESSAGE);
        }
    }
    // Pins the full bilingual wording, so any change to the message shows up here.
    EXPECT_EQ(std::string(STORY_NO_SCENES_MESSAGE),
              "No scenes found. Expected blocks like 'Scene 1' / 'Text:' / 'Image:'.\n"
              "Hikâye dosyasında sahne bulunamadı. Beklenen biçim: 'Sahne 1' / 'Metin:' / "
              "'Görsel:' (veya İngilizce 'Scene / Text / Image'). Düz metniniz varsa Dosya → "
              "Hikâye Dosyası Oluştur ile sahnelere bölebilirsiniz.");
}

// Each test gets its own temporary folder. write always uses story.txt there, so a second call
// overwrites the first file.
class StoryFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        const auto path = test::fs::path(dir_.path().toStdString()) / "story.txt";
        test::write_file(path, bytes);
        return path.string();
    }
    QTemporaryDir dir_;
};

TEST_F(StoryFileTest, PlainTextFallsBackToAutomaticSplitOnlyWithImageNames) {
    const std::string path = write("One sentence here. Another sentence there. A third one.");
    StoryParser parser;
    // Without image names, plain text is refused and auto_split stays false.
    EXPECT_THROW(parser.parse_file(path), StoryParseError);
    EXPECT_FALSE(parser.auto_split());

    // Worked: three sentences and two names give two scenes, the first two sentences with a.png
    // and the third with b.png.
    const auto scenes = parser.parse_file(path, std::vector<std::string>{"a.png", "b.png"});
    expect_scenes(scenes, {{1, "One sentence here. Another sentence there.", "a.png"},
                           {2, "A third one.", "b.png"}});
    EXPECT_TRUE(parser.auto_split());
    ASSERT_EQ(parser.warnings().size(), 1u);
    EXPECT_EQ(parser.warnings()[0],
              "The story file has no 'Scene / Text / Image' blocks, so its text was split "
              "automatically into 2 scenes in image order. To choose the scenes yourself, use "
              "File > Create Story File.");

    // An empty list of names still allows the split, into scenes of about 140 characters.
    const auto by_length = parser.parse_file(path, std::vector<std::string>{});
    // The 55-character text is under the 140 target, so it stays one scene, named "1.jpg" when no
    // name is given.
    expect_scenes(by_length,
                  {{1, "One sentence here. Another sentence there. A third one.", "1.jpg"}});

    // A real story resets the flag.
    const std::string story = write("Scene 1\nText: x\nImage: 1.jpg");
    parser.parse_file(story, std::vector<std::string>{"a.png"});
    EXPECT_FALSE(parser.auto_split());
}

TEST_F(StoryFileTest, BlankFileFailsEvenWithImageNames) {
    // Empty and whitespace-only files throw even though a name would allow a split, and auto_split
    // stays false.
    for (const char* bytes : {"", " \n\t\r\n  "}) {
        StoryParser parser;
        EXPECT_THROW(parser.parse_file(write(bytes), std::vector<std::string>{"1.jpg"}),
                     StoryParseError);
        EXPECT_FALSE(parser.auto_split());
    }
}

TEST_F(StoryFileTest, UnreadableFileReportsTheSystemError) {
    StoryParser parser;
    const std::string missing = dir_.path().toStdString() + "/missing.txt";
    // A missing file surfaces as std::system_error, a different type from StoryParseError.
    EXPECT_THROW(parser.parse_file(missing, std::vector<std::string>{}), std::system_error);
}

// Each byte takes the low 8 bits of one draw, and the fixed seed makes any failure repeat.
std::string random_bytes(std::mt19937& rng, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

TEST_F(StoryFileTest, BinaryGarbageNeverCrashes) {
    std::mt19937 rng(7);
    StoryParser parser;
    // 50 MB of random bytes with no names must throw StoryParseError, not crash or return scenes.
    EXPECT_THROW(parser.parse_file(write(random_bytes(rng, 50'000'000))), StoryParseError);
    // With image names garbage is split rather than rejected; at most one part per name.
    const auto scenes = parser.parse_file(write(random_bytes(rng, 1'000'000)),
                                          std::vector<std::string>{"1.jpg", "2.jpg"});
    EXPECT_LE(scenes.size(), 2u);
    // Random bytes straight into the parser, including truncated UTF-8 sequences.
    for (int round = 0; round < 200; ++round) {
        // Chunk lengths run from 0 to 63. Each chunk goes inside a valid block and then alone, and
        // only StoryParseError may escape.
        const std::string chunk = random_bytes(rng, rng() % 64);
        try {
            parser.parse("Scene 1\nText: " + chunk + "\nImage: " + chunk);
            parser.parse(chunk);
        } catch (const StoryParseError&) {
        }
    }
}

TEST(StoryParser, LargeStoriesParseInLinearTime) {
    std::string story;
    const int count = 50000;  // about 12 MB
    const std::string filler(200, 'w');
    for (int i = 1; i <= count; ++i) {
        // Every text also holds a mid-line " image: " label. No time is measured, so a quadratic
        // scan would show only as a very slow run.
        story += "Scene " + std::to_string(i) + "\nText: " + filler + " image: " + filler +
                 "\nImage: " + std::to_string(i) + ".jpg\n\n";
    }
    StoryParser parser;
    const auto scenes = parser.parse(story);
    ASSERT_EQ(scenes.size(), static_cast<size_t>(count));
    EXPECT_EQ(scenes.back().image, std::to_string(count) + ".jpg");

    // One 50 MB line full of labels that never complete.
    std::string line = "Scene 1 Text: ";
    while (line.size() < 50'000'000) line += "x image: y text: ";
    const auto one = parser.parse(line);
    // Labels that never complete leave one scene with no image.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].image, "");
}

}  // namespace
}  // namespace vf
