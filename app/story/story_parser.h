#pragma once
// Reads a story script (numbered scenes, each with its narration text and image name)
// into scenes. Scripts use English or Turkish keywords, one field per line or a whole
// scene per line, Markdown headings, titles after the number and separator lines. A text
// without scene headers can still be split automatically into one scene per image.
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/project.h"

namespace vf {

// Shown to the user as is: one text in English and Turkish.
extern const char* const STORY_NO_SCENES_MESSAGE;

class StoryParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scenes in file order with the warnings found on the way. Throws StoryParseError when
// the text has no scene header.
std::vector<Scene> parse_story_text(std::string_view text, std::vector<std::string>& warnings);

// The automatic split: scene i gets the i-th part and the i-th image name (or "i.jpg").
// Adds the warning that explains the split when it made at least one scene.
std::vector<Scene> scenes_from_parts(const std::vector<std::string>& parts,
                                     const std::vector<std::string>& image_names,
                                     std::vector<std::string>& warnings);

// One parser serves every build; the warnings and the auto-split flag of the last call are
// kept behind a lock, so builds on different threads never corrupt each other's state.
class StoryParser {
public:
    StoryParser() = default;
    StoryParser(const StoryParser& other);
    StoryParser& operator=(const StoryParser& other);

    std::vector<Scene> parse(std::string_view text);
    // Falls back to split_plain when the file has no scene header and image names were
    // given (even an empty list). Read errors propagate as std::system_error.
    std::vector<Scene> parse_file(
        const std::string& path,
        const std::optional<std::vector<std::string>>& image_names = std::nullopt);
    std::vector<Scene> split_plain(std::string_view text,
                                   const std::vector<std::string>& image_names);
    std::vector<Scene> split_subtitles(const std::vector<std::string>& subtitle_texts,
                                       const std::vector<std::string>& image_names);

    std::vector<std::string> warnings() const;
    bool auto_split() const;

private:
    std::vector<Scene> finish_split(const std::vector<std::string>& parts,
                                    const std::vector<std::string>& image_names);
    void publish(std::vector<std::string> warnings, std::optional<bool> auto_split);

    mutable std::mutex mutex_;
    std::vector<std::string> warnings_;
    bool auto_split_ = false;
};

}  // namespace vf
