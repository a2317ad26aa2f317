#pragma once
// Cutting plain narration into scene texts, and rendering scene texts as a story script
// that the story parser reads back unchanged. Pure functions without state.
#include <string>
#include <string_view>
#include <vector>

namespace vf {

inline constexpr const char* MODE_SMART = "smart";
inline constexpr const char* MODE_SENTENCE = "sentence";
inline constexpr const char* MODE_PARAGRAPH = "paragraph";

inline constexpr int DEFAULT_TARGET_CHARS = 140;

struct StoryScene {
    int number = 0;
    std::string text;
    std::string image;
    bool operator==(const StoryScene&) const = default;
};

std::vector<std::string> split_paragraphs(std::string_view text);
std::vector<std::string> split_sentences(std::string_view text);
std::vector<std::string> group_smart(const std::vector<std::string>& sentences,
                                     int target_chars = DEFAULT_TARGET_CHARS);
std::vector<std::string> split_scenes(std::string_view text, std::string_view mode = MODE_SMART,
                                      int target_chars = DEFAULT_TARGET_CHARS);
// At most count parts, cut between sentences and, when there are too few sentences,
// at clause marks.
std::vector<std::string> split_into(std::string_view text, int count);
// Exactly count groups of consecutive segments of similar length when there are more
// segments than count; otherwise the segments unchanged.
std::vector<std::string> group_into(const std::vector<std::string>& segments, int count);
std::vector<StoryScene> build_scenes(const std::vector<std::string>& segments,
                                     std::string extension = ".jpg", int first_number = 1,
                                     int zero_pad = 0);
std::string render_story(const std::vector<StoryScene>& scenes);

}  // namespace vf
