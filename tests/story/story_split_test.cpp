/*
 * Tests the free functions that turn plain text into scenes. These cover sentence and paragraph
 * splitting, grouping pieces into a set count or up to a target length, and clause cuts when
 * sentences run out. They also cover numbering scenes with image names and rendering scenes as
 * story text that StoryParser reads back unchanged. The last test covers StoryParser's
 * split_subtitles and split_plain. Expectations are exact string lists, so spacing and punctuation
 * are part of each result.
 */
#include "story/story_split.h"

#include <gtest/gtest.h>

#include "story/story_parser.h"

namespace vf {
namespace {

using Texts = std::vector<std::string>;

TEST(StorySplit, SentencesRespectAbbreviationsNumbersAndCapitals) {
    // Worked: stops after "Dr.", "örn.", "e.g." or "DOÇ." do not end a sentence, nor does "?"
    // before a lowercase word. "It was 5. May was cold..." stays whole, while "Bu. 1923." splits
    // before the year. Inner line breaks become spaces, and a blank line ends "Second" even though
    // it has no stop.
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"Dr. Ali came home. “Hello!” he said. It was 5. May was cold...",
         {"Dr. Ali came home.", "“Hello!” he said.", "It was 5. May was cold..."}},
        {"Then? no. Yes! örn. Bu. 1923. Cumhuriyet kuruldu.",
         {"Then? no. Yes! örn. Bu.", "1923. Cumhuriyet kuruldu."}},
        {"He left (quietly.) Then we ate. e.g. This is fine.",
         {"He left (quietly.)", "Then we ate. e.g. This is fine."}},
        {"DOÇ. Ayşe geldi… İstanbul'a gitti?! «Evet» dedi.",
         {"DOÇ. Ayşe geldi…", "İstanbul'a gitti?!", "«Evet» dedi."}},
        {"First line\nstill first. Second\n\n  \n\nThird paragraph",
         {"First line still first.", "Second", "Third paragraph"}},
        {"", {}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(split_sentences(input), expected);
    }
}

TEST(StorySplit, ParagraphsAreCutAtBlankLines) {
    // CRLF, lone CR and LF all break lines, and a line of only spaces and tabs counts as blank.
    // Runs of spaces and tabs inside a paragraph become one space.
    EXPECT_EQ(split_paragraphs("a\r\nb\r\n\r\nc\rd\r\r \t\ne  \t f\n\n\n"),
              (Texts{"a b", "c d", "e f"}));
    EXPECT_EQ(split_paragraphs(" \n\n \n"), Texts{});
}

TEST(StorySplit, GroupIntoGivesExactlyCountGroups) {
    const Texts five = {"aa", "bb", "cc", "dd", "ee"};
    // Worked: five items in 3 groups go 2+2+1, and in 4 groups go 2+1+1+1, so extra items land in
    // the front groups. A count of 0, or one at least the item count, returns the items unchanged.
    EXPECT_EQ(group_into(five, 3), (Texts{"aa bb", "cc dd", "ee"}));
    EXPECT_EQ(group_into(five, 4), (Texts{"aa bb", "cc", "dd", "ee"}));
    EXPECT_EQ(group_into(five, 1), (Texts{"aa bb cc dd ee"}));
    EXPECT_EQ(group_into(five, 0), five);
    Texts ten;
    for (int i = 0; i < 10; ++i) ten.push_back(std::string(i + 1, 'x'));
    EXPECT_EQ(group_into(ten, 10), ten);
    EXPECT_EQ(group_into(ten, 12), ten);
    // Long segments up front may not starve the groups after them.
    const Texts uneven = {std::string(500, 'a'), "b", "c", "d"};
    // The 500-character item takes a group alone, and the three short items still spread over the
    // other two groups.
    EXPECT_EQ(group_into(uneven, 3), (Texts{std::string(500, 'a'), "b", "c d"}));
}

TEST(StorySplit, SplitIntoCutsAtClausesWhenSentencesRunOut) {
    // 87 characters: a comma at position 30, a semicolon at position 63.
    const std::string sentence =
        std::string(30, 'a') + ", " + std::string(31, 'b') + "; " + std::string(21, 'c') + ".";
    ASSERT_EQ(sentence.size(), 87u);
    ASSERT_EQ(sentence.find(','), 30u);
    ASSERT_EQ(sentence.find(';'), 63u);
    // Asked for 3, this gives 2: the comma cut is taken and the semicolon cut is not, so the count
    // acts as an upper bound here.
    EXPECT_EQ(split_into(sentence, 3),
              (Texts{std::string(30, 'a') + ",",
                     std::string(31, 'b') + "; " + std::string(21, 'c') + "."}));
    // Sentences beyond the count are grouped instead; a count of zero keeps them all.
    EXPECT_EQ(split_into("One here. Two here. Three here.", 2),
              (Texts{"One here. Two here.", "Three here."}));
    EXPECT_EQ(split_into("One here. Two here.", 0), (Texts{"One here.", "Two here."}));
    // The cut nearest the middle wins; the longest segment is cut first.
    const std::string clauses = std::string(40, 'a') + ", " + std::string(40, 'b') + ", " +
                                std::string(40, 'c') + ", " + std::string(40, 'd');
    // Worked: commas sit at 40, 82 and 124 in 166 characters. The first cut is at 82, nearest the
    // middle, leaving halves of 83 and 82 characters. The longer left half is cut next, so "c, d"
    // stays whole.
    EXPECT_EQ(split_into(clauses, 3), (Texts{std::string(40, 'a') + ",", std::string(40, 'b') + ",",
                                             std::string(40, 'c') + ", " + std::string(40, 'd')}));
}

TEST(StorySplit, SmartGroupingFillsScenesUpToTheTarget) {
    // Named by rounded sizes; with their stops the sentences are 30, 150 and 20 characters long.
    const std::string s30(29, 'a'), s150(149, 'b'), s20(19, 'c');
    const Texts sentences = {s30 + ".", s150 + ".", s20 + "."};
    // Worked: at target 140 the 30-character scene still takes the 150-character sentence,
    // reaching 181, and then closes. Likewise "Aa. Bb." reaches 7 and "Cc." starts a new scene.
    EXPECT_EQ(group_smart(sentences, 140), (Texts{s30 + ". " + s150 + ".", s20 + "."}));
    EXPECT_EQ(group_smart({"Aa.", "Bb.", "Cc."}, 7), (Texts{"Aa. Bb.", "Cc."}));
    EXPECT_EQ(group_smart({}, 140), Texts{});
    // Smart scenes never span paragraphs; the other modes return the raw pieces.
    const std::string text = "One. Two.\n\nThree. Four.";
    EXPECT_EQ(split_scenes(text), (Texts{"One. Two.", "Three. Four."}));
    EXPECT_EQ(split_scenes(text, MODE_SENTENCE), (Texts{"One.", "Two.", "Three.", "Four."}));
    EXPECT_EQ(split_scenes(text, MODE_PARAGRAPH), (Texts{"One. Two.", "Three. Four."}));
}

TEST(StorySplit, BuildScenesNumbersImages) {
    const auto padded = build_scenes({"a", "b"}, "png", 9, 2);
    // Start 9 with width 2 pads to "09" and "10". The defaults give 1 and "1.jpg", and an empty
    // extension leaves the bare number.
    EXPECT_EQ(padded, (std::vector<StoryScene>{{9, "a", "09.png"}, {10, "b", "10.png"}}));
    const auto plain = build_scenes({"a"});
    EXPECT_EQ(plain, (std::vector<StoryScene>{{1, "a", "1.jpg"}}));
    EXPECT_EQ(build_scenes({"a"}, "", 3)[0].image, "3");
}

TEST(StorySplit, RenderedStoryParsesBackUnchanged) {
    const std::vector<StoryScene> scenes = {
        {1, "Dr. Ali came home: “Hello!” he said.", "01.jpg"},
        {2, "Second — scene, with commas; and 5.5 numbers.", "02.png"},
        {3, "", "03.mp4"},
    };
    const std::string story = render_story(scenes);
    // The expected prefix fixes the layout: header, blank line, "Text:" with its text on the next
    // line, "Image:" likewise, then 32 dashes.
    EXPECT_EQ(story.substr(0, story.find("Scene 2")),
              "Scene 1\n\nText:\nDr. Ali came home: “Hello!” he said.\n\nImage:\n01.jpg\n\n" +
                  std::string(32, '-') + "\n\n");
    StoryParser parser;
    const auto parsed = parser.parse(story);
    ASSERT_EQ(parsed.size(), scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_EQ(parsed[i].number, scenes[i].number);
        EXPECT_EQ(parsed[i].text, scenes[i].text);
        EXPECT_EQ(parsed[i].image, scenes[i].image);
    }
    EXPECT_TRUE(parser.warnings().empty());
}

TEST(StorySplit, SubtitleSplitFollowsBlocks) {
    StoryParser parser;
    const auto scenes =
        parser.split_subtitles({" one ", "", "two", "three", "four"}, {"a.jpg", "b.jpg"});
    // The empty block is dropped and " one " is trimmed. The first scene takes three of the four
    // remaining blocks.
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].text, "one two three");
    EXPECT_EQ(scenes[1].text, "four");
    EXPECT_EQ(scenes[1].image, "b.jpg");
    EXPECT_TRUE(parser.auto_split());
    // Fewer blocks than images: one block per scene. More parts than names: "i.jpg".
    const auto few = parser.split_subtitles({"x", "y"}, {"a.jpg"});
    ASSERT_EQ(few.size(), 1u);
    const auto named = parser.split_plain("Uno. Dos. Tres.", {});
    ASSERT_EQ(named.size(), 1u);
    // With no names, split_plain's scene is named "1.jpg", and a second unnamed subtitle scene is
    // named "2.jpg".
    EXPECT_EQ(named[0].image, "1.jpg");
    EXPECT_EQ(parser.split_subtitles({"x", "y"}, {})[1].image, "2.jpg");
}

}  // namespace
}  // namespace vf
