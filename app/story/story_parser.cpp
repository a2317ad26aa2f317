#include "story/story_parser.h"

#include <fmt/format.h>

#include <unordered_set>

#include "story/story_chars.h"
#include "story/story_grammar.h"
#include "story/story_split.h"
#include "utils/text.h"
#include "utils/text_file.h"

namespace vf {

namespace sc = story_chars;
namespace sg = story_grammar;

const char* const STORY_NO_SCENES_MESSAGE =
    "No scenes found. Expected blocks like 'Scene 1' / 'Text:' / 'Image:'.\n"
    "Hikâye dosyasında sahne bulunamadı. Beklenen biçim: 'Sahne 1' / 'Metin:' / 'Görsel:' "
    "(veya İngilizce 'Scene / Text / Image'). Düz metniniz varsa Dosya → Hikâye Dosyası "
    "Oluştur ile sahnelere bölebilirsiniz.";

namespace {

constexpr size_t NPOS = std::string_view::npos;

// Line breaks unified to LF, and separator lines ("-----", "***", "=_=") emptied while
// their line breaks stay.
std::string prepare(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t line_begin = 0;
    auto finish_line = [&out, &line_begin]() {
        const std::string_view line = std::string_view(out).substr(line_begin);
        size_t p = sc::skip_blanks(line, 0, line.size());
        size_t marks = 0;
        while (p < line.size() &&
               (line[p] == '-' || line[p] == '=' || line[p] == '_' || line[p] == '*')) {
            ++p;
            ++marks;
        }
        if (marks >= 3 && sc::skip_blanks(line, p, line.size()) == line.size()) {
            out.resize(line_begin);
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (c == '\n') {
            finish_line();
            out.push_back('\n');
            line_begin = out.size();
        } else {
            out.push_back(c);
        }
    }
    finish_line();
    return out;
}

std::vector<sg::HeaderCandidate> find_headers(std::string_view s) {
    std::vector<sg::HeaderCandidate> headers;
    for (size_t line = 0; line <= s.size();) {
        if (auto candidate = sg::match_header(s, line)) {
            if (sg::confirms_header(s, *candidate)) headers.push_back(*candidate);
        }
        const size_t eol = s.find('\n', line);
        if (eol == NPOS) break;
        line = eol + 1;
    }
    return headers;
}

bool is_double_quote(char32_t c) {
    return c == U'"' || c == U'“' || c == U'”' || c == U'‟' || c == U'„';
}

bool is_label_separator(char32_t c) {
    return sc::is_space(c) || c == U'—' || c == U'–' || c == U'-' || c == U':' || c == U'.' ||
           c == U',';
}

bool is_capital(char32_t c) {
    return (c >= U'A' && c <= U'Z') || c == U'Ç' || c == U'Ğ' || c == U'İ' || c == U'Ö' ||
           c == U'Ş' || c == U'Ü';
}

size_t skip_separators(std::string_view s, size_t pos) {
    while (pos < s.size()) {
        const sc::Decoded d = sc::decode(s, pos);
        if (!is_label_separator(d.cp)) break;
        pos += d.len;
    }
    return pos;
}

bool word_boundary(std::string_view s, size_t pos) {
    const bool before = pos > 0 && sc::is_word(sc::decode(s, sc::previous(s, pos)).cp);
    const bool after = pos < s.size() && sc::is_word(sc::decode(s, pos).cp);
    return before != after;
}

// A capital label such as "INTRO" or "A" (1 capital, then 1 to 30 capitals, digits or
// spaces, ending at a word boundary); returns its end, or pos when there is none.
size_t skip_capital_label(std::string_view s, size_t pos) {
    if (pos >= s.size()) return pos;
    const sc::Decoded first = sc::decode(s, pos);
    if (!is_capital(first.cp)) return pos;
    std::vector<size_t> ends;
    for (size_t p = pos + first.len; p < s.size() && ends.size() < 30;) {
        const sc::Decoded d = sc::decode(s, p);
        if (!is_capital(d.cp) && !(d.cp >= U'0' && d.cp <= U'9') && d.cp != U' ') break;
        p += d.len;
        ends.push_back(p);
    }
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        if (word_boundary(s, *it)) return *it;
    }
    return pos;
}

// Text without a label: quoted passages if there are any, else the prefix without a
// leading "— INTRO —" style label.
std::string fallback_text(std::string_view prefix) {
    std::vector<std::string_view> passages;
    std::optional<size_t> open;
    for (size_t pos = 0; pos < prefix.size();) {
        const sc::Decoded d = sc::decode(prefix, pos);
        if (is_double_quote(d.cp)) {
            if (open) {
                passages.push_back(prefix.substr(*open, pos - *open));
                open.reset();
            } else {
                open = pos + d.len;
            }
        }
        pos += d.len;
    }
    if (!passages.empty()) {
        std::string joined;
        for (std::string_view passage : passages) {
            joined += passage;
            joined += ' ';
        }
        return sc::collapse(joined);
    }
    size_t p = skip_separators(prefix, 0);
    p = skip_capital_label(prefix, p);
    p = skip_separators(prefix, p);
    return sc::collapse(prefix.substr(p));
}

std::string block_text(std::string_view s, size_t begin) {
    const std::optional<sg::Span> label = sg::find_text_label(s, begin);
    if (label) {
        const size_t from = sc::skip_spaces(s, label->end, s.size());
        const std::optional<sg::Span> stop = sg::find_image_label(s, from, true);
        std::string text = sc::collapse(s.substr(from, (stop ? stop->begin : s.size()) - from));
        if (!text.empty()) return text;
    }
    const std::optional<sg::Span> image = sg::find_image_label(s, begin, true);
    size_t end = image ? image->begin : s.size();
    // An empty text field must not turn its own label into narration.
    if (label && label->begin < end) end = label->begin;
    return fallback_text(s.substr(begin, end - begin));
}

std::string trim_name(std::string_view line) {
    std::string_view name = sc::trim(line);
    while (!name.empty() && (name.front() == '\'' || name.front() == '"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '\'' || name.back() == '"')) name.remove_suffix(1);
    return std::string(name);
}

std::string block_image(std::string_view s, size_t begin) {
    const std::optional<sg::Span> label = sg::find_image_label(s, begin, true);
    if (!label) return {};
    size_t eol = s.find('\n', label->end);
    if (eol == NPOS) eol = s.size();
    std::string name = trim_name(s.substr(label->end, eol - label->end));
    for (size_t pos = eol + 1; name.empty() && pos < s.size();) {
        size_t end = s.find('\n', pos);
        if (end == NPOS) end = s.size();
        const std::string_view line = s.substr(pos, end - pos);
        if (!sc::trim(line).empty()) return trim_name(line);
        pos = end + 1;
    }
    return name;
}

}  // namespace

std::vector<Scene> parse_story_text(std::string_view text, std::vector<std::string>& warnings) {
    warnings.clear();
    const std::string prepared = prepare(text);
    const std::string_view s = prepared;
    const std::vector<sg::HeaderCandidate> headers = find_headers(s);
    if (headers.empty()) throw StoryParseError(STORY_NO_SCENES_MESSAGE);

    std::vector<Scene> scenes;
    scenes.reserve(headers.size());
    std::unordered_set<int> seen;
    // One warning per repeated number: a file of a million copies of one header must not
    // also carry a million identical warnings.
    std::unordered_set<int> warned;
    for (size_t k = 0; k < headers.size(); ++k) {
        const size_t block_end = k + 1 < headers.size() ? headers[k + 1].begin : s.size();
        // The view ends with the block, so no search can run into the next scene.
        const std::string_view block = s.substr(0, block_end);
        Scene scene;
        scene.number = headers[k].number;
        scene.text = block_text(block, headers[k].end);
        scene.image = block_image(block, headers[k].end);
        scene.normalized = normalize_text(scene.text);
        if (!seen.insert(scene.number).second && warned.insert(scene.number).second) {
            warnings.push_back(fmt::format(
                "Duplicate scene number {} in story; the first occurrence is used for lookups.",
                scene.number));
        }
        scenes.push_back(std::move(scene));
    }
    return scenes;
}

std::vector<Scene> scenes_from_parts(const std::vector<std::string>& parts,
                                     const std::vector<std::string>& image_names,
                                     std::vector<std::string>& warnings) {
    warnings.clear();
    std::vector<Scene> scenes;
    scenes.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        Scene scene;
        scene.number = static_cast<int>(i + 1);
        scene.text = parts[i];
        scene.image = i < image_names.size() ? image_names[i] : fmt::format("{}.jpg", i + 1);
        scene.normalized = normalize_text(scene.text);
        scenes.push_back(std::move(scene));
    }
    if (!scenes.empty()) {
        warnings.push_back(fmt::format(
            "The story file has no 'Scene / Text / Image' blocks, so its text was split "
            "automatically into {} scenes in image order. To choose the scenes yourself, use "
            "File > Create Story File.",
            scenes.size()));
    }
    return scenes;
}

StoryParser::StoryParser(const StoryParser& other) {
    std::lock_guard lock(other.mutex_);
    warnings_ = other.warnings_;
    auto_split_ = other.auto_split_;
}

StoryParser& StoryParser::operator=(const StoryParser& other) {
    if (this == &other) return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    warnings_ = other.warnings_;
    auto_split_ = other.auto_split_;
    return *this;
}

std::vector<Scene> StoryParser::parse(std::string_view text) {
    publish({}, std::nullopt);
    std::vector<std::string> warnings;
    std::vector<Scene> scenes = parse_story_text(text, warnings);
    publish(std::move(warnings), std::nullopt);
    return scenes;
}

std::vector<Scene> StoryParser::parse_file(
    const std::string& path, const std::optional<std::vector<std::string>>& image_names) {
    publish({}, false);
    const std::string text = read_text_file(path);
    try {
        return parse(text);
    } catch (const StoryParseError&) {
        if (!image_names) throw;
        std::vector<Scene> scenes = split_plain(text, *image_names);
        if (scenes.empty()) throw;
        return scenes;
    }
}

std::vector<Scene> StoryParser::split_plain(std::string_view text,
                                            const std::vector<std::string>& image_names) {
    const std::vector<std::string> parts =
        image_names.empty() ? split_scenes(text)
                            : split_into(text, static_cast<int>(image_names.size()));
    return finish_split(parts, image_names);
}

std::vector<Scene> StoryParser::split_subtitles(const std::vector<std::string>& subtitle_texts,
                                                const std::vector<std::string>& image_names) {
    std::vector<std::string> texts;
    texts.reserve(subtitle_texts.size());
    for (const std::string& text : subtitle_texts) {
        const std::string_view trimmed = sc::trim(text);
        if (!trimmed.empty()) texts.emplace_back(trimmed);
    }
    return finish_split(group_into(texts, static_cast<int>(image_names.size())), image_names);
}

std::vector<Scene> StoryParser::finish_split(const std::vector<std::string>& parts,
                                             const std::vector<std::string>& image_names) {
    std::vector<std::string> warnings;
    std::vector<Scene> scenes = scenes_from_parts(parts, image_names, warnings);
    publish(std::move(warnings), scenes.empty() ? std::nullopt : std::optional<bool>(true));
    return scenes;
}

void StoryParser::publish(std::vector<std::string> warnings, std::optional<bool> auto_split) {
    std::lock_guard lock(mutex_);
    warnings_ = std::move(warnings);
    if (auto_split) auto_split_ = *auto_split;
}

std::vector<std::string> StoryParser::warnings() const {
    std::lock_guard lock(mutex_);
    return warnings_;
}

bool StoryParser::auto_split() const {
    std::lock_guard lock(mutex_);
    return auto_split_;
}

}  // namespace vf
