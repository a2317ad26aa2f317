#pragma once
// Where a narration departs from its script: words the narrator added or dropped, found
// from the alignment of heard and written words and from how much speech lies between
// them, so users reading their own narration catch their slips before publishing.
#include <string>
#include <vector>

#include "speech/recognizer.h"
#include "speech/recognizer_alignment.h"
#include "speech/recognizer_pauses.h"
#include "speech/recognizer_script.h"

namespace vf {

struct ScriptDeparture {
    enum class Kind { added_before, added_after, dropped };
    Kind kind = Kind::dropped;
    // Dropped: the script words not said. Added: the script word next to which the
    // narrator said words of their own.
    std::string words;
    // Added: the words said, when a second hearing with a general vocabulary names them
    // with confidence; else empty.
    std::string said = {};
    // Added: the stretch of audio holding the added speech and the script word beside it.
    double from = 0.0;
    double to = 0.0;
    bool operator==(const ScriptDeparture&) const = default;
};

// For each subtitle segment (as script_segments made them, in order), its departures.
// match is the alignment the segments were timed with; duration is the narration's
// length in seconds.
std::vector<std::vector<ScriptDeparture>> narration_departures(
    const ScriptText& script, const std::vector<RecognizedWord>& words,
    const std::vector<TimeSpan>& pauses, const std::vector<long>& match,
    const std::vector<TimedText>& segments, double duration);

}  // namespace vf
