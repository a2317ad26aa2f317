#pragma once
// Recognizers for the pieces of a story script: scene headers, text labels, image labels
// and file name tails. All scanning is linear and never looks past the given view, so
// arbitrary input (binary garbage, very long lines) is read safely.
#include <optional>
#include <string_view>

namespace vf::story_grammar {

// A label's span: from its first character to just after its colon.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

struct HeaderCandidate {
    size_t begin = 0;  // start of the line
    size_t end = 0;    // just after the number and its optional "." or ":"
    int number = 0;
};

// "text:", "metin:" or "metni:" at pos (blanks allowed before the colon); npos if none.
size_t match_text_label(std::string_view s, size_t pos);
// The text label with an optional narration word in front ("Voice over text:").
size_t match_full_text_label(std::string_view s, size_t pos);
// The first text label at or after from, found as a plain substring.
std::optional<Span> find_text_label(std::string_view s, size_t from);

size_t match_image_label(std::string_view s, size_t pos);
// The rest of the line from pos is a single file name ("01.jpg", "'a.png'").
bool is_file_name_tail(std::string_view s, size_t pos);
// Only blanks stand between the start of the line and pos.
bool begins_line(std::string_view s, size_t pos);
// The first image label at or after from that is preceded by whitespace and followed by a
// file name tail, or (when at_line_start is true) that begins a line.
std::optional<Span> find_image_label(std::string_view s, size_t from, bool at_line_start);

// A possible scene header at the line starting at line_begin.
std::optional<HeaderCandidate> match_header(std::string_view s, size_t line_begin);
// Whether the candidate really opens a scene rather than being narration that happens
// to begin with the header word.
bool confirms_header(std::string_view s, const HeaderCandidate& candidate);

}  // namespace vf::story_grammar
