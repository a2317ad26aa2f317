#pragma once
// The narration's script as the transcriber uses it: its words for the language model
// and the alignment, its sentences, and subtitle-sized pieces of them.
#include <cstddef>
#include <string>
#include <vector>

namespace vf {

// Longest subtitle text the transcriber forms from a script.
inline constexpr int MAX_SUBTITLE_CHARS = 80;

struct WordRange {
    size_t first = 0;
    size_t count = 0;
};

// A subtitle-sized piece of a sentence: its text as written, and its words.
struct ScriptPiece {
    std::string text;
    WordRange words;
};

struct ScriptText {
    // Lower-case words with unified apostrophes, in reading order.
    std::vector<std::string> words;
    std::vector<WordRange> sentences;
    // In reading order; together they hold every word once.
    std::vector<ScriptPiece> pieces;
};

// Sentences end at line breaks and at . ! ? … (not after common abbreviations); those
// longer than max_chars are cut after clause punctuation, else between words.
ScriptText parse_script(const std::string& text, int max_chars = MAX_SUBTITLE_CHARS);

// How long words [from, to) take to read, in letters with one space after each word: the
// unit a narration's pace is measured in.
double reading_length(const ScriptText& script, size_t from, size_t to);

}  // namespace vf
