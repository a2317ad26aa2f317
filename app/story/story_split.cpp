#include "story/story_split.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "story/story_chars.h"

namespace vf {

namespace sc = story_chars;

namespace {

// A clause cut leaves at least this many characters on either side.
constexpr size_t MIN_CLAUSE_PART = 25;
// A smart scene shorter than this share of the target always takes the next sentence.
constexpr double SMART_MIN_SHARE = 0.4;

constexpr std::array<std::string_view, 25> ABBREVIATIONS = {
    "doç", "m.ö", "örn", "e.g", "i.e", "m.s", "s",  "av",  "cm",  "dr",  "kg",  "km",  "mr",
    "ms",  "no",  "sn",  "st",  "vb",  "vs",  "yy", "bkz", "etc", "mrs", "yrd", "prof"};

bool is_mark(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U'…';
}
bool is_closer(char32_t c) {
    return c == U'"' || c == U'”' || c == U'’' || c == U'»' || c == U')' || c == U']';
}
bool is_opener(char32_t c) {
    return c == U'"' || c == U'“' || c == U'‘' || c == U'«' || c == U'(' || c == U'[';
}
bool is_sentence_start(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    switch (c) {
        case U'Ç':
        case U'Ğ':
        case U'İ':
        case U'Ö':
        // Splits plain text into scene texts and writes scenes back as a story script. Text is cut
        // into paragraphs at blank lines, and paragraphs into sentences at end marks by
        // add_sentences. The sentences are then packed toward a character target (group_smart),
        // spread by length over a fixed count (group_into), or cut further at clause marks when
        // there are too few (cut_at_clauses). build_scenes numbers the results and names their
        // images, and render_story prints them in the Scene / Text / Image form that the parser
        // reads. Lengths are counted in characters through story_chars, not in bytes.
        case U'Ş':
        case U'Ü':
        case U'Â':
        case U'Î':
        case U'Û':
            return true;
        default:
            return false;
    }
}

std::string normalize_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Line feeds to blanks, runs of blanks and tabs to one blank, ends trimmed.
std::string clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return std::string(sc::trim(out));
}

size_t skip_while(std::string_view text, size_t pos, bool (*pred)(char32_t)) {
    while (pos < text.size()) {
        const sc::Decoded d = sc::decode(text, pos);
        if (!pred(d.cp)) break;
        pos += d.len;
    }
    return pos;
}

bool all_ascii_digits(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A lone period after an abbreviation or a number ("Dr.", "örn.", "1923.") is no end.
bool period_is_abbreviation(std::string_view paragraph, size_t mark_pos) {
    size_t end = mark_pos;
    while (end > 0) {
        const size_t prev = sc::previous(paragraph, end);
        if (!sc::is_space(sc::decode(paragraph, prev).cp)) break;
        end = prev;
    }
    size_t begin = end;
    while (begin > 0) {
        const size_t prev = sc::previous(paragraph, begin);
        if (sc::is_space(sc::decode(paragraph, prev).cp)) break;
        begin = prev;
    }
    std::string_view word = paragraph.substr(begin, end - begin);
    while (!word.empty() && is_opener(sc::decode(word, 0).cp))
        word.remove_prefix(sc::decode(word, 0).len);
    while (!word.empty()) {
        const size_t prev = sc::previous(word, word.size());
        if (!is_opener(sc::decode(word, prev).cp)) break;
        word = word.substr(0, prev);
    }
    const std::string lowered = sc::lower(word);
    if (all_ascii_digits(lowered)) return true;
    for (std::string_view abbreviation : ABBREVIATIONS) {
        if (lowered == abbreviation) return true;
    }
    return false;
}

void add_sentences(std::string_view paragraph, std::vector<std::string>& out) {
    size_t start = 0;
    size_t i = 0;
    auto push = [&out](std::string_view piece) {
        std::string sentence = clean(piece);
        if (!sentence.empty()) out.push_back(std::move(sentence));
    };
    while (i < paragraph.size()) {
        const sc::Decoded d = sc::decode(paragraph, i);
        if (!is_mark(d.cp)) {
            i += d.len;
            continue;
        }
        const size_t mark_begin = i;
        const size_t mark_end = skip_while(paragraph, i, is_mark);
        const size_t closers_end = skip_while(paragraph, mark_end, is_closer);
        const size_t space_end = skip_while(paragraph, closers_end, sc::is_space);
        i = space_end;
        if (space_end == closers_end) continue;
        const size_t next = skip_while(paragraph, space_end, is_opener);
        if (next >= paragraph.size() || !is_sentence_start(sc::decode(paragraph, next).cp))
            continue;
        const bool single_period = mark_end - mark_begin == 1 && paragraph[mark_begin] == '.';
        if (single_period && period_is_abbreviation(paragraph, mark_begin)) continue;
        push(paragraph.substr(start, closers_end - start));
        start = space_end;
    }
    push(paragraph.substr(start));
}

std::string join(const std::vector<std::string>& parts, size_t begin, size_t end) {
    std::string out;
    for (size_t k = begin; k < end; ++k) {
        if (k > begin) out.push_back(' ');
        out += parts[k];
    }
    return out;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        const size_t prev = sc::previous(text, text.size());
        if (!sc::is_space(sc::decode(text, prev).cp)) break;
        text = text.substr(0, prev);
    }
    return text;
}

// A segment waiting for clause cuts, with its best cut worked out once.
struct Clause {
    std::string text;
    size_t chars = 0;
    std::optional<size_t> cut;  // byte offset just after the mark
};

Clause make_clause(std::string text) {
    Clause clause;
    clause.chars = sc::length(text);
    clause.text = std::move(text);
    const std::string_view t = clause.text;
    const double middle = static_cast<double>(clause.chars) / 2.0;
    double best = 0.0;
    size_t index = 0;
    for (size_t i = 0; i < t.size(); ++index) {
        const sc::Decoded d = sc::decode(t, i);
        i += d.len;
        if (d.cp != U',' && d.cp != U';' && d.cp != U':') continue;
        if (i >= t.size() || !sc::is_space(sc::decode(t, i).cp)) continue;
        // index is the mark's position; the cut lies after it, the rest after the space.
        if (index < MIN_CLAUSE_PART || clause.chars < index + 2 + MIN_CLAUSE_PART) continue;
        const double distance = std::fabs(static_cast<double>(index + 1) - middle);
        if (!clause.cut || distance < best) {
            clause.cut = i;
            best = distance;
        }
    }
    return clause;
}

std::vector<std::string> cut_at_clauses(std::vector<std::string> segments, size_t count) {
    std::vector<Clause> clauses;
    clauses.reserve(segments.size());
    for (auto& segment : segments) clauses.push_back(make_clause(std::move(segment)));
    while (clauses.size() < count) {
        std::optional<size_t> longest;
        for (size_t k = 0; k < clauses.size(); ++k) {
            if (clauses[k].cut && (!longest || clauses[k].chars > clauses[*longest].chars)) {
                longest = k;
            }
        }
        if (!longest) break;
        const std::string_view whole = clauses[*longest].text;
        const size_t cut = *clauses[*longest].cut;
        Clause left = make_clause(std::string(trim_end(whole.substr(0, cut))));
        Clause right = make_clause(std::string(sc::trim(whole.substr(cut))));
        clauses[*longest] = std::move(left);
        clauses.insert(clauses.begin() + static_cast<std::ptrdiff_t>(*longest) + 1,
                       std::move(right));
    }
    std::vector<std::string> out;
    out.reserve(clauses.size());
    for (auto& clause : clauses) out.push_back(std::move(clause.text));
    return out;
}

}  // namespace

std::vector<std::string> split_paragraphs(std::string_view text) {
    const std::string t = normalize_newlines(text);
    std::vector<std::string> parts;
    auto push = [&parts](std::string_view piece) {
        std::string part = clean(piece);
        if (!part.empty()) parts.push_back(std::move(part));
    };
    size_t start = 0;
    size_t i = 0;
    while ((i = t.find('\n', i)) != std::string::npos) {
        const size_t run_end = sc::skip_spaces(t, i, t.size());
        const size_t last_break = t.rfind('\n', run_end - 1);
        if (last_break > i) {
            push(std::string_view(t).substr(start, i - start));
            start = last_break + 1;
        }
        i = run_end;
    }
    push(std::string_view(t).substr(start));
    return parts;
}

std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string> sentences;
    for (const std::string& paragraph : split_paragraphs(text)) add_sentences(paragraph, sentences);
    return sentences;
}

std::vector<std::string> group_smart(const std::vector<std::string>& sentences, int target_chars) {
    std::vector<std::string> scenes;
    std::string current;
    size_t current_chars = 0;
    bool open = false;
    const double target = static_cast<double>(target_chars);
    for (const std::string& sentence : sentences) {
        const size_t chars = sc::length(sentence);
        if (open && (static_cast<double>(current_chars + 1 + chars) <= target ||
                     static_cast<double>(current_chars) < SMART_MIN_SHARE * target)) {
            current += ' ';
            current += sentence;
            current_chars += 1 + chars;
            continue;
        }
        if (open) scenes.push_back(std::move(current));
        current = sentence;
        current_chars = chars;
        open = true;
    }
    if (open) scenes.push_back(std::move(current));
    return scenes;
}

std::vector<std::string> split_scenes(std::string_view text, std::string_view mode,
                                      int target_chars) {
    if (mode == MODE_PARAGRAPH) return split_paragraphs(text);
    if (mode == MODE_SENTENCE) return split_sentences(text);
    std::vector<std::string> scenes;
    for (const std::string& paragraph : split_paragraphs(text)) {
        std::vector<std::string> sentences;
        add_sentences(paragraph, sentences);
        for (std::string& scene : group_smart(sentences, target_chars)) {
            scenes.push_back(std::move(scene));
        }
    }
    return scenes;
}

std::vector<std::string> split_into(std::string_view text, int count) {
    std::vector<std::string> sentences = split_sentences(text);
    if (count <= 0) return sentences;
    if (sentences.size() <= static_cast<size_t>(count)) {
        return cut_at_clauses(std::move(sentences), static_cast<size_t>(count));
    }
    return group_into(sentences, count);
}

std::vector<std::string> group_into(const std::vector<std::string>& segments, int count) {
    if (count <= 0 || segments.size() <= static_cast<size_t>(count)) return segments;
    const size_t groups_wanted = static_cast<size_t>(count);
    double total = 0.0;
    std::vector<size_t> lengths;
    lengths.reserve(segments.size());
    for (const std::string& segment : segments) {
        lengths.push_back(sc::length(segment) + 1);
        total += static_cast<double>(lengths.back());
    }
    std::vector<std::string> groups;
    size_t group_begin = 0;
    double running = 0.0;
    for (size_t k = 0; k < segments.size(); ++k) {
        running += static_cast<double>(lengths[k]);
        const size_t remaining_segments = segments.size() - k - 1;
        const size_t remaining_groups = groups_wanted - groups.size() - 1;
        if (remaining_groups == 0) continue;
        const double share =
            total * static_cast<double>(groups.size() + 1) / static_cast<double>(groups_wanted);
        if (running >= share || remaining_segments == remaining_groups) {
            groups.push_back(join(segments, group_begin, k + 1));
            group_begin = k + 1;
        }
    }
    if (group_begin < segments.size())
        groups.push_back(join(segments, group_begin, segments.size()));
    return groups;
}

std::vector<StoryScene> build_scenes(const std::vector<std::string>& segments,
                                     std::string extension, int first_number, int zero_pad) {
    if (!extension.empty() && extension.front() != '.') extension.insert(extension.begin(), '.');
    std::vector<StoryScene> scenes;
    scenes.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const int number = first_number + static_cast<int>(i);
        scenes.push_back({number, segments[i],
                          fmt::format("{:0{}d}", number, std::max(zero_pad, 0)) + extension});
    }
    return scenes;
}

std::string render_story(const std::vector<StoryScene>& scenes) {
    static const std::string separator = "\n" + std::string(32, '-') + "\n\n";
    std::string out;
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (i > 0) out += separator;
        const StoryScene& scene = scenes[i];
        out += fmt::format("Scene {}\n\nText:\n{}\n\nImage:\n{}\n", scene.number, scene.text,
                           scene.image);
    }
    return out;
}

}  // namespace vf
