#include "models/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <regex>

namespace vf {
namespace {

MatchResult match_of(int subtitle_index) {
    MatchResult m;
    m.subtitle_index = subtitle_index;
    return m;
}

Project sample_project() {
    Project p;
    p.paths.story = "/tmp/story.txt";
    p.paths.images_dir = "/tmp/images";
    p.scenes = {{1, "Şemsiye açıldı", "1.png", "semsiye acildi"},
                {2, "Zażółć gęślą jaźń", "2.jpg", "zazolc gesla jazn"}};
    p.subtitles = {{0, 0.0, 1.5, "Şemsiye", "semsiye"}, {1, 1.5, 3.25, "jaźń", "jazn"}};
    MatchResult m;
    m.subtitle_index = 0;
    m.scene_number = 1;
    m.score = 91.25;
    m.scores.set("weighted_ratio", 90.0);
    m.scores.set("partial_ratio", 100.0);
    m.image = "1.png";
    m.matched = true;
    p.matches = {m, MatchResult{1, std::nullopt, 0.0, {}, std::nullopt, false, false}};
    p.timeline.clips = {Clip{1, "1.png", 0.0, 1.23456789, "Şemsiye", 91.25, "ab"},
                        Clip{2, "2.jpg", 1.23456789, 3.25, "", 0.0, "cd"}};
    p.timeline.duration = 3.25;
    p.images = {{"1.png", "/tmp/images/1.png"}, {"2.jpg", "/tmp/images/2.jpg"}};
    p.audio_duration = 3.3;
    return p;
}

TEST(ProjectRecord, RoundTripEqualExceptRoundedClipTimes) {
    Project p = sample_project();
    Project back = Project::from_json(Json::parse(p.to_json().dump()));
    EXPECT_DOUBLE_EQ(back.timeline.clips[0].end, 1.2346);
    back.timeline.clips[0].end = p.timeline.clips[0].end;
    back.timeline.clips[1].start = p.timeline.clips[1].start;
    EXPECT_EQ(back, p);
}

TEST(ProjectRecord, KeysInFileOrder) {
    Json j = sample_project().to_json();
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "created", "modified", "paths",
                                              "audio_duration", "story", "subtitles", "matches",
                                              "images", "timeline", "view"}));
    EXPECT_EQ(j["format"], "vtl-builder");
    EXPECT_TRUE(j["version"].is_number_integer());
    EXPECT_TRUE(j["view"]["zoom"].is_number_float());
    EXPECT_TRUE(j["matches"][1]["scene_number"].is_null());
}

TEST(ProjectRecord, ClipWithoutIdGetsFreshId) {
    for (const char* text : {R"({"start": 0, "end": 1})", R"({"start": 0, "end": 1, "id": ""})"}) {
        Clip c = Clip::from_json(Json::parse(text));
        EXPECT_TRUE(std::regex_match(c.id, std::regex("[0-9a-f]{32}"))) << c.id;
    }
    EXPECT_NE(new_clip_id(), new_clip_id());
}

TEST(ProjectRecord, NullSceneNumberIsUnmatchedUnlessManual) {
    MatchResult m =
        MatchResult::from_json(Json::parse(R"({"subtitle_index": 4, "scene_number": null})"));
    EXPECT_FALSE(m.scene_number.has_value());
    EXPECT_EQ(m.status(), "UNMATCHED");
    m = MatchResult::from_json(
        Json::parse(R"({"subtitle_index": 4, "scene_number": null, "manual": true})"));
    EXPECT_EQ(m.status(), "MANUAL");
}

TEST(ProjectRecord, ConversionsAndDefaults) {
    Json j = Json::parse(
        R"({"story": [{"number": "7", "text": 12}], "subtitles": [{"index": 0, "start": "1.5", "end": 2}],
                             "view": {"zoom": 3}})");
    Project p = Project::from_json(j);
    EXPECT_EQ(p.scenes[0].number, 7);
    EXPECT_EQ(p.scenes[0].text, "12");
    EXPECT_DOUBLE_EQ(p.subtitles[0].start, 1.5);
    EXPECT_DOUBLE_EQ(p.view.zoom, 3.0);
    EXPECT_EQ(p.view.window_state, "");
}

TEST(ProjectRecord, BadValuesFailNamingTheKey) {
    struct Case {
        const char* json;
        const char* key;
    } cases[] = {
        {R"({"story": [{"text": "x"}]})", "story[0].number"},
        {R"({"story": [{"number": [1]}]})", "story[0].number"},
        {R"({"story": {"number": 1}})", "story"},
        {R"({"subtitles": [{"index": 0, "start": {}, "end": 1}]})", "subtitles[0].start"},
        {R"({"timeline": {"clips": [{"start": 0}]}})", "timeline.clips[0].end"},
        {R"({"timeline": []})", "timeline"},
        {R"({"matches": [{"subtitle_index": 0, "scores": {"a": "x"}}]})", "matches[0].scores.a"},
        {R"({"images": {"a.png": null}})", "images.a.png"},
        {R"({"story": [{"number": 99999999999}]})", "story[0].number"},
        {R"({"audio_duration": -2.5})", "audio_duration"},
        {R"({"timeline": {"clips": [{"start": 0, "end": 1, "scene": 1e300}]}})",
         "timeline.clips[0].scene"},
        {R"({"story": [{"number": -1e19}]})", "story[0].number"},
    };
    for (const auto& c : cases) {
        try {
            Project::from_json(Json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ProjectFormatError& e) {
            EXPECT_EQ(e.key(), c.key) << c.json << " -> " << e.what();
        }
    }
}

TEST(ProjectLookups, FirstOccurrenceWinsAndFollowsEdits) {
    Project p;
    p.scenes = {{3, "first", "", ""}, {3, "second", "", ""}, {5, "five", "", ""}};
    EXPECT_EQ(p.scene_by_number(3)->text, "first");
    p.scenes[1].text = "edited";
    EXPECT_EQ(p.scene_by_number(3)->text, "first");
    p.scenes[0].number = 4;  // key edited in place: the lookup notices and rebuilds
    EXPECT_EQ(p.scene_by_number(3)->text, "edited");
    EXPECT_EQ(p.scene_by_number(4)->text, "first");
    EXPECT_EQ(p.scene_by_number(42), nullptr);
}

TEST(ProjectLookups, ReplacedListAnswersFromNewList) {
    Project p;
    p.matches = {match_of(0), match_of(1)};
    ASSERT_NE(p.match_for_subtitle(1), nullptr);
    p.matches = {match_of(7)};
    EXPECT_EQ(p.match_for_subtitle(1), nullptr);
    EXPECT_EQ(p.match_for_subtitle(7)->subtitle_index, 7);
    Project copy = p;
    copy.matches.push_back(match_of(9));
    EXPECT_EQ(copy.match_for_subtitle(9)->subtitle_index, 9);
    EXPECT_EQ(p.match_for_subtitle(9), nullptr);
}

// Assigning a list of the same length reuses the old storage: same address, same length,
// other content. The lookup must answer from the content.
TEST(ProjectLookups, OtherListAtTheSameAddressAnswersFromItsContent) {
    Project p;
    p.scenes = {{1, "one", "", ""}, {2, "two", "", ""}, {3, "three", "", ""}};
    p.matches = {match_of(0), match_of(1), match_of(2)};
    ASSERT_EQ(p.scene_by_number(2)->text, "two");
    ASSERT_EQ(p.match_for_subtitle(2), &p.matches[2]);
    const Scene* scene_storage = p.scenes.data();
    const MatchResult* match_storage = p.matches.data();

    p.scenes = {{2, "new first", "", ""}, {2, "new second", "", ""}, {3, "three", "", ""}};
    MatchResult manual = match_of(2);
    manual.manual = true;
    p.matches = {manual, match_of(1), match_of(2)};
    ASSERT_EQ(p.scenes.data(), scene_storage);
    ASSERT_EQ(p.matches.data(), match_storage);
    EXPECT_EQ(p.scene_by_number(2)->text, "new first");
    EXPECT_EQ(p.match_for_subtitle(2), &p.matches[0]);
}

TEST(ProjectRecord, RoundDecimalsLikePython) {
    EXPECT_DOUBLE_EQ(round_decimals(1.00005, 4), 1.0001);  // just above the tie in binary
    EXPECT_DOUBLE_EQ(round_decimals(2.675, 2), 2.67);
    EXPECT_DOUBLE_EQ(round_decimals(0.125, 2), 0.12);  // exact tie goes to even
    EXPECT_DOUBLE_EQ(round_decimals(-1.23456, 4), -1.2346);
}

// The same value as the printf text read back, over every magnitude clip times take and
// the ties and near-ties that decimal fractions make in binary.
TEST(ProjectRecord, RoundDecimalsEqualsThePrintfText) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> exponent(-8.0, 9.0);
    std::vector<double> values = {0.0, -0.0, 0.00005, 0.00015, 2.5e-5, 1e-300, 1e300, 1e308};
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1);
        values.push_back(v);
        values.push_back(std::round(v * 1e5) / 1e5);  // five decimals: often a tie at four
    }
    for (const double v : values) {
        for (const int digits : {2, 4}) {
            char text[512];
            std::snprintf(text, sizeof text, "%.*f", digits, v);
            const double expected = std::strtod(text, nullptr);
            const double rounded = round_decimals(v, digits);
            ASSERT_EQ(rounded, expected) << v << " to " << digits;
            ASSERT_EQ(std::signbit(rounded), std::signbit(expected)) << v;
        }
    }
}

}  // namespace
}  // namespace vf
