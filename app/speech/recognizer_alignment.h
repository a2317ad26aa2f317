#pragma once
// Lines up the words a recognizer heard with the words of the script, and turns the
// result into subtitle segments.
#include <cstddef>
#include <string>
#include <vector>

#include "speech/recognizer.h"
#include "speech/recognizer_pauses.h"
#include "speech/recognizer_script.h"

namespace vf {

inline constexpr long NO_MATCH = -1;

// Where sentences start in the script, and which heard words follow a pause; when
// given (one flag per word), an alignment prefers to pair them.
struct BoundaryHints {
    std::vector<bool> script_starts;
    std::vector<bool> heard_starts;
};

// For each script word, the index of the recognized word it was aligned with (the same
// word or one heard in its place), or NO_MATCH. A best-scoring alignment in overlapping
// windows, so memory stays bounded for narrations of any length; script words before
// the first and after the last recognized word cost nothing to skip.
std::vector<long> align_words(const std::vector<std::string>& script,
                              const std::vector<std::string>& recognized,
                              const BoundaryHints& hints = {});

// align_words for a narration: script sentence starts and heard words after a pause are
// the boundary hints.
std::vector<long> align_narration(const ScriptText& script,
                                  const std::vector<RecognizedWord>& words,
                                  const std::vector<TimeSpan>& pauses);

// The narrator's reading time per letter (a word counts its letters and one more for
// the gap after it), measured on the script words heard as written; a typical pace
// when too few were.
double seconds_per_letter(const ScriptText& script, const std::vector<RecognizedWord>& words,
                          const std::vector<long>& match);

// A subtitle: seconds and text.
struct TimedText {
    double start = 0.0;
    double end = 0.0;
    std::string text;
};

// Subtitles from the script's pieces, timed by the recognized words aligned with them
// (words in between that were not recognized share the time between their neighbours);
// edges snap to the speech onsets and offsets of the signal. Pieces no word of which
// was heard, and too short to have been spoken, are left out. In time order.
std::vector<TimedText> script_segments(const ScriptText& script,
                                       const std::vector<RecognizedWord>& words,
                                       const std::vector<TimeSpan>& pauses);
// The same with the alignment already made (align_narration).
std::vector<TimedText> script_segments(const ScriptText& script,
                                       const std::vector<RecognizedWord>& words,
                                       const std::vector<TimeSpan>& pauses,
                                       const std::vector<long>& match);

// Subtitles from recognized words alone: a new one after a pause or where the text
// would grow beyond MAX_SUBTITLE_CHARS.
std::vector<TimedText> word_segments(const std::vector<RecognizedWord>& words,
                                     const std::vector<TimeSpan>& pauses);

}  // namespace vf
