/*
 * Checks how image, audio and project files are found and matched: scene numbers are read from
 * file names, dropped paths are classified, folders are scanned into maps from file name to full
 * path, and a requested name is resolved against such a map. The DiscoveryTest fixture writes
 * one-byte files and folders inside a temporary directory, so each scan sees only what its own
 * test created. The later tests delete files after a scan, reassign or grow a map, and resolve
 * from several threads, probing how resolve_image keeps its answers per map.
 */
#include "images/image_discovery.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

class DiscoveryTest : public ::testing::Test {
protected:
    // touch writes one byte, "x", so each file exists, and returns its full path.
    fs::path root() const { return fs::path(dir_.path().toStdString()); }
    std::string touch(const std::string& relative) {
        const fs::path path = root() / relative;
        test::write_file(path, "x");
        return path.string();
    }
    fs::path make_dir(const std::string& relative) {
        fs::create_directories(root() / relative);
        return root() / relative;
    }
    QTemporaryDir dir_;
};

TEST(ImageDiscovery, SceneNumbersFromFileNames) {
    struct Case {
        const char* name;
        std::optional<int> number;
        const char* extension;
    };
    // Extensions come back lowercased (".PNG" gives ".png") and a name without one gives "";
    // 99999999999 gives nothing, being beyond the range of int.
    const Case cases[] = {
        {"Sahne_12_20261018001635.png", 12, ".png"},
        {"scene-3.jpg", 3, ".jpg"},
        {"SCENE 07.PNG", 7, ".png"},
        {"01.jpg", 1, ".jpg"},
        {"1_image.jpg", 1, ".jpg"},
        {"image_1.jpg", 1, ".jpg"},
        {"a_1_2.mp4", 2, ".mp4"},
        {"img12x.png", 12, ".png"},
        {"2024 trip 5", 2024, ""},
        {"intro.jpg", std::nullopt, ""},
        {".hidden", std::nullopt, ""},
        {"99999999999.jpg", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = stem_number(c.name);
        // Presence must agree first; number and extension are compared only when one was found.
        ASSERT_EQ(found.has_value(), c.number.has_value());
        if (!found) continue;
        EXPECT_EQ(found->number, *c.number);
        EXPECT_EQ(found->extension, c.extension);
    }
}

TEST_F(DiscoveryTest, ClassifiesDroppedPaths) {
    // Extensions match regardless of case (a.TXT, a.JPEG), video files such as .webm count as
    // images, and unknown or missing extensions give nullopt.
    const std::pair<const char*, std::optional<InputKind>> files[] = {
        {"a.srt", KIND_SUBTITLE}, {"a.TXT", KIND_STORY},   {"a.mp3", KIND_AUDIO},
        {"a.JPEG", KIND_IMAGES},  {"a.webm", KIND_IMAGES}, {"a.jfif", KIND_IMAGES},
        {"a.doc", std::nullopt},  {"noext", std::nullopt},
    };
    for (const auto& [name, kind] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(classify_path(touch(name)), kind);
    }
    touch("split/01_a.mp3");
    touch("split/02_b.wav");
    // A folder holding only numbered audio files is audio.
    EXPECT_EQ(classify_path(make_dir("split").string()), KIND_AUDIO);
    touch("single/01_a.mp3");
    touch("single/1.png");
    // One audio file next to an image makes the folder images, and an empty folder is images too.
    EXPECT_EQ(classify_path(make_dir("single").string()), KIND_IMAGES);
    EXPECT_EQ(classify_path(make_dir("empty").string()), KIND_IMAGES);
}

TEST_F(DiscoveryTest, ScansImagesRecursivelyPreferringTheTopLevel) {
    const std::string top = touch("3.jpg");
    touch("a/3.jpg");
    const std::string deep = touch("a/b/4.PNG");
    const std::string video = touch("b/clip.mov");
    touch("notes.txt");
    touch("a/b/voice.mp3");
    const fs::path outside = make_dir("outside_target");
    test::write_file(outside / "9.jpg", "x");
    // The link leads outside the scanned tree; its 9.jpg shows that directory links are followed
    // and the target path is recorded, not the path through linked.
    fs::create_directory_symlink(outside, root() / "linked");

    const ImageMap images = scan_images(root().string());
    const ImageMap expected = {{"3.jpg", top},
                               {"4.PNG", deep},
                               {"clip.mov", video},
                               {"9.jpg", (outside / "9.jpg").string()}};
    // The top-level 3.jpg wins over a/3.jpg, deeper files are kept when no name clashes, the text
    // and mp3 files are left out and the .mov is included.
    EXPECT_EQ(images, expected);
    // An empty path, a plain file and a missing folder all give an empty map.
    EXPECT_TRUE(scan_images("").empty());
    EXPECT_TRUE(scan_images(top).empty());
    EXPECT_TRUE(scan_images((root() / "missing").string()).empty());
}

TEST_F(DiscoveryTest, ScansSplitAudioFolders) {
    const std::string intro = touch("n/01_intro.mp3");
    const std::string body = touch("n/02_body.mp3");
    touch("n/narration_combined.wav");
    touch("n/cover.png");
    // Numbered files are keyed by their number; the unnumbered combined wav and the image are left
    // out.
    EXPECT_EQ(scan_audios((root() / "n").string()),
              (std::map<int, std::string>{{1, intro}, {2, body}}));

    const std::string a = touch("plain/a.mp3");
    const std::string b = touch("plain/b.ogg");
    // Without numbers, files are numbered 1 and 2 in name order.
    EXPECT_EQ(scan_audios((root() / "plain").string()),
              (std::map<int, std::string>{{1, a}, {2, b}}));

    touch("lone/a.mp3");
    // A single audio file is not treated as a split folder.
    EXPECT_TRUE(scan_audios((root() / "lone").string()).empty());
    // A single narration file never pulls in its neighbours.
    EXPECT_TRUE(scan_audios(intro).empty());

    // Numbered names win over unnumbered ones; with equal numbers the later name wins.
    touch("mixed/01.wav");
    const std::string later = touch("mixed/1.mp3");
    touch("mixed/music.mp3");
    // 01.wav and 1.mp3 both carry 1, and "1.mp3" sorts after "01.wav", so it is kept; the
    // unnumbered music.mp3 is dropped.
    EXPECT_EQ(scan_audios((root() / "mixed").string()), (std::map<int, std::string>{{1, later}}));
}

TEST(ImageDiscovery, OrdersImagesByScene) {
    const ImageMap images = {{"intro.jpg", "/i"}, {"Sahne_10.mp4", "/s"}, {"2.jpg", "/2"},
                             {"01_x.jpg", "/1"},  {"Zeta.png", "/z"},     {"alpha.png", "/a"}};
    // Numbered names come first by value, 1, 2, 10, then unnumbered ones in case-insensitive
    // order: Zeta after intro, although an uppercase Z sorts before lowercase letters in plain
    // byte order.
    EXPECT_EQ(images_in_scene_order(images),
              (std::vector<std::string>{"01_x.jpg", "2.jpg", "Sahne_10.mp4", "alpha.png",
                                        "intro.jpg", "Zeta.png"}));
}

TEST_F(DiscoveryTest, ResolvesByNameCaseAndNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::string> expected;
    };
    // Each case writes its files and names the one resolve_image must pick, or nullopt: an exact
    // name beats its number (01.jpg over 1.jpg), names match across case, scene_5.jpg and
    // image_1.jpg beat .png files with the same number, a_7 beats b_7, and names without a number
    // match nothing.
    const std::vector<Case> cases = {
        {"01.jpg", {"1.png", "01.png"}, "1.png"},
        {"5.jpg", {"5.png", "scene_5.jpg"}, "scene_5.jpg"},
        {"Image.JPG", {"image.jpg", "1.jpg"}, "image.jpg"},
        {"01.jpg", {"01.jpg", "1.jpg"}, "01.jpg"},
        {"scene_01.jpg", {"1_image.jpg"}, "1_image.jpg"},
        {"1.jpg", {"image_1.jpg", "1.png", "2.jpg"}, "image_1.jpg"},
        {"7.jpg", {"b_7.png", "a_7.png"}, "a_7.png"},
        {"1.jpg", {"intro.jpg"}, std::nullopt},
        {"intro.jpg", {"1.png"}, std::nullopt},
        {"", {"1.png"}, std::nullopt},
    };
    // A fresh folder per case keeps one case's files out of the next scan.
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "case" + std::to_string(folder++);
        for (const std::string& file : c.files) touch(dir + "/" + file);
        const ImageMap images = scan_images((root() / dir).string());
        const auto found = resolve_image(images, c.name);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(fs::path(*found).filename().string(), *c.expected);
        }
    }
    // An empty map resolves nothing.
    EXPECT_FALSE(resolve_image(ImageMap{}, "1.jpg"));
}

TEST_F(DiscoveryTest, SkipsEntriesWhoseFileIsGone) {
    const std::string gone = touch("3.jpg");
    const std::string other = touch("03.png");
    const ImageMap images = scan_images(root().string());
    // The file goes after the scan but before the first resolve, so the entry whose file is gone
    // is skipped and 03.png, with the same number, is returned.
    fs::remove(gone);
    EXPECT_EQ(resolve_image(images, "3.jpg"), other);
}

TEST_F(DiscoveryTest, AnswersStayUntilTheMapIsReplaced) {
    const std::string path = touch("1.jpg");
    ImageMap images = scan_images(root().string());
    EXPECT_EQ(resolve_image(images, "01.jpg"), path);
    fs::remove(path);
    // Once answered for this map, the result stays even though its file was deleted.
    EXPECT_EQ(resolve_image(images, "01.jpg"), path);
    // image_index gives the same answer as resolve_image.
    EXPECT_EQ(image_index(images)->resolve("01.jpg"), path);

    // A rescan assigned into the same object, same entry count, other files: never the
    // stale answer.
    const std::string replacement = touch("sub/2.jpg");
    // The reassigned map has the same single entry count as before, yet the 01.jpg answer must not
    // carry over.
    images = scan_images((root() / "sub").string());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FALSE(resolve_image(images, "01.jpg"));
    EXPECT_EQ(resolve_image(images, "2.jpg"), replacement);

    // Adding an entry in place changes the count and gives a fresh index.
    const std::string added = touch("elsewhere/5.png");
    images["5.png"] = added;
    // 5.jpg finds 5.png through its number.
    EXPECT_EQ(resolve_image(images, "5.jpg"), added);
}

TEST_F(DiscoveryTest, ResolvesFromManyThreads) {
    std::vector<ImageMap> maps;
    for (int m = 0; m < 6; ++m) {
        const std::string dir = "m" + std::to_string(m);
        // Folder m holds 1_mm.png through 20_mm.png, so the expected file name follows from scene
        // and map alone.
        for (int i = 1; i <= 20; ++i) touch(dir + "/" + std::to_string(i) + "_" + dir + ".png");
        maps.push_back(scan_images((root() / dir).string()));
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Example: thread 1, round 3 gives map 4 and scene 1 + (21 + 1) % 20 = 3,
                // expecting 3_m4.png; all threads share the same maps.
                const size_t m = static_cast<size_t>((round + t) % 6);
                const int scene = 1 + (round * 7 + t) % 20;
                const auto found = resolve_image(maps[m], std::to_string(scene) + ".jpg");
                const std::string expected =
                    std::to_string(scene) + "_m" + std::to_string(m) + ".png";
                // Missing or wrong answers are counted atomically and checked after every thread
                // has joined.
                if (!found || fs::path(*found).filename().string() != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DiscoveryTest, ProjectDisplayNames) {
    // The .timeline.json ending is removed and the non-ASCII name is kept as written.
    EXPECT_EQ(project_display_name("/p/Güneş Sistemi.timeline.json"), "Güneş Sistemi");
    EXPECT_EQ(project_display_name("/p/x.json.autosave"), "x");
    // Endings match regardless of case, and a .json after .autosave is removed as well.
    EXPECT_EQ(project_display_name("/p/x.JSON.Autosave.json"), "x");
    // A bare ".json" stays the name, since nothing would be left without it.
    EXPECT_EQ(project_display_name("/p/.json"), ".json");
    // A name of spaces only falls back to the story's folder.
    EXPECT_EQ(project_display_name("/p/  .json", "/a/Story/story.txt"), "Story");
    EXPECT_EQ(project_display_name(std::nullopt, "/a/Story/story.txt", "/b/Images"), "Story");
    // A trailing slash on the images folder is ignored.
    EXPECT_EQ(project_display_name(std::nullopt, std::nullopt, "/b/Images/"), "Images");
    const fs::path narration = make_dir("Narration");
    EXPECT_EQ(project_display_name(std::nullopt, std::nullopt, std::nullopt, narration.string()),
              "Narration");
    // A narration file gives its folder's name, as the folder itself does.
    EXPECT_EQ(project_display_name(std::nullopt, std::nullopt, std::nullopt,
                                   (narration / "voice.mp3").string()),
              "Narration");
    // A story path with no folder falls back to "timeline", as does passing nothing.
    EXPECT_EQ(project_display_name(std::nullopt, "story.txt"), "timeline");
    EXPECT_EQ(project_display_name(std::nullopt), "timeline");
}

}  // namespace
}  // namespace vf
