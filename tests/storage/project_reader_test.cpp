#include "storage/project_reader.h"

#include <gtest/gtest.h>

#include "storage/project_writer.h"
#include "utils/json_guard.h"

namespace vf {
namespace {

Project general_read(std::string_view text) {
    return Project::from_json(parse_json_text(text));
}

Project written_project() {
    Project p;
    p.created = 1773000000.123456;
    p.modified = 1773000123.5;
    p.paths.story = "/home/ayşe/hikâye/story.txt";
    p.paths.images_dir = "/home/ayşe/resimler";
    p.audio_duration = 61.25;
    p.scenes = {{1, "The keeper \"climbed\"\nthe stairs", "1.png", "the keeper climbed"},
                {-2, "", "", ""}};
    p.subtitles = {{0, 0.0, 1.9, "tab\there \\ back 🙂", "tab here back"},
                   {1, 1.9, 1e-7, "ıİğĞ\x01", ""}};
    p.subtitles[1].departures = {{"added_before", "şey", "evet"},
                                 {"added_after", "keeper"},
                                 {"dropped", "the \"old\" keeper"}};
    MatchResult m;
    m.subtitle_index = 0;
    m.scene_number = 1;
    m.score = 87.5;
    m.scores.set("weighted_ratio", 88.0);
    m.scores.set("partial_ratio", 95.0);
    m.image = "1.png";
    m.matched = true;
    p.matches = {m, MatchResult{}};
    p.images = {{"1.png", "/home/ayşe/resimler/1.png"}, {"", ""}};
    Clip c;
    c.scene = 1;
    c.image = "1.png";
    c.start = 0.25;
    c.end = 1234567.5;
    c.subtitle = "the keeper";
    c.score = 87.5;
    p.timeline.clips = {c, Clip{}};
    p.timeline.duration = 1234567.5;
    p.view = {120.0, 3.25, 0.5, "AAAA/+=="};
    return p;
}

TEST(ProjectReader, ReadsWrittenFilesAsTheGeneralReaderDoes) {
    for (const Project& p : {written_project(), Project{}}) {
        const std::string text = project_file_text(p) + "\n";
        const std::optional<Project> quick = read_written_project(text);
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(*quick, general_read(text));
        EXPECT_EQ(quick->timeline.clips.size(), p.timeline.clips.size());
        EXPECT_EQ(quick->scenes, p.scenes);
        EXPECT_EQ(quick->subtitles, p.subtitles);
        EXPECT_EQ(quick->matches, p.matches);
        EXPECT_EQ(quick->images, p.images);
    }
}

// Each list's room is counted from the file before its records are read: a count one short
// would double the list's memory, one too many would waste it.
TEST(ProjectReader, ReadsEachListIntoRoomForExactlyItsRecords) {
    Project after_empty;
    // Text that reads like a record's opening once unescaped, and a list after an empty one.
    after_empty.scenes = {{1, "},\n    {\n{", "{.png", "{"}, {2, "{ }", "", ""}};
    after_empty.matches = {MatchResult{}, MatchResult{}, MatchResult{}};
    after_empty.timeline.clips = {Clip{}};
    for (const Project& p : {written_project(), Project{}, after_empty}) {
        const std::optional<Project> quick = read_written_project(project_file_text(p));
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(quick->scenes.capacity(), p.scenes.size());
        EXPECT_EQ(quick->subtitles.capacity(), p.subtitles.size());
        EXPECT_EQ(quick->matches.capacity(), p.matches.size());
        EXPECT_EQ(quick->timeline.clips.capacity(), p.timeline.clips.size());
    }
}

// Text the general reader treats with care is declined, never read differently.
TEST(ProjectReader, DeclinesWhatOnlyTheGeneralReaderKnows) {
    const std::string written = project_file_text(written_project());
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = written;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::vector<std::pair<const char*, std::string>> declined = {
        {"number as text", edited("\"number\": 1", "\"number\": \"1\"")},
        {"fraction for a whole number", edited("\"number\": 1", "\"number\": 1.0")},
        {"flag as number", edited("\"matched\": true", "\"matched\": 1")},
        {"keys in another order", edited("\"zoom\": 120.0,\n    \"playhead\": 3.25",
                                         "\"playhead\": 3.25,\n    \"zoom\": 120.0")},
        {"a key missing", edited("\"scroll\": 0.5,", "")},
        {"an unknown key", edited("\"manual\": false", "\"manual\": false, \"extra\": 1")},
        {"newer version", edited("\"version\": 1", "\"version\": 2")},
        {"negative audio", edited("\"audio_duration\": 61.25", "\"audio_duration\": -1")},
        {"leading zero", edited("\"score\": 87.5", "\"score\": 087.5")},
        {"bad UTF-8", edited("the keeper climbed", "the keeper \xC3")},
        {"lone surrogate", edited("the keeper climbed", "the keeper \\udc00")},
        {"raw control byte", edited("the keeper climbed", "the keeper\x02")},
        {"trailing text", written + "\n{}"},
        {"cut short", written.substr(0, written.size() / 2)},
        {"null clip id", edited("\"id\": \"", "\"id\": null, \"x\": \"")},
        {"no departures listed", edited("\"departures\": [", "\"departures\": [],\"x\": [")},
        {"escaped key", edited("\"kind\"", "\"\\u006bind\"")},
    };
    for (const auto& [what, text] : declined)
        EXPECT_FALSE(read_written_project(text).has_value()) << what;
}

// A picture name written twice keeps its last path, as in the general reader.
TEST(ProjectReader, RepeatedPictureNameKeepsTheLastPath) {
    Project p;
    p.images = {{"a.png", "/first/a.png"}, {"b.png", "/b.png"}};
    std::string text = project_file_text(p);
    text.replace(text.find("\"b.png\": \"/b.png\""), 18, "\"a.png\": \"/second/a.png\"");
    const std::optional<Project> quick = read_written_project(text);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->images, general_read(text).images);
    EXPECT_EQ(quick->images.at("a.png"), "/second/a.png");
}

// Escapes the writer never produces are still JSON and read as JSON reads them.
TEST(ProjectReader, ReadsEveryJsonEscape) {
    Project p;
    p.view.window_state = "placeholder";
    std::string text = project_file_text(p);
    text.replace(text.find("placeholder"), 11,
                 "\\/ \\u00e7 \\u011F \\ud83d\\ude42 \\u0041 \\b\\f\\n\\r\\t \\\" \\\\");
    const std::optional<Project> quick = read_written_project(text);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->view.window_state, "/ ç ğ 🙂 A \b\f\n\r\t \" \\");
    EXPECT_EQ(*quick, general_read(text));
}

// Whole-number tokens are integers first, as in the general reader: "-0" is zero.
TEST(ProjectReader, NumbersAsTheGeneralReaderReadsThem) {
    for (const char* number : {"-0", "0", "7", "-0.0", "1E2", "2.5e-3", "0.1", "9007199254740993",
                               "1773000000.123456"}) {
        Project p;
        std::string text = project_file_text(p);
        const std::string from = "\"zoom\": 80.0";
        text.replace(text.find(from), from.size(), std::string("\"zoom\": ") + number);
        const std::optional<Project> quick = read_written_project(text);
        ASSERT_TRUE(quick.has_value()) << number;
        const Project general = general_read(text);
        EXPECT_EQ(quick->view.zoom, general.view.zoom) << number;
        EXPECT_EQ(std::signbit(quick->view.zoom), std::signbit(general.view.zoom)) << number;
    }
}

}  // namespace
}  // namespace vf
