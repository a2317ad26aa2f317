#pragma once
// Names the words a narrator added, from a second hearing of their stretch of audio with
// a general vocabulary of the story's language.
#include <span>
#include <string>
#include <vector>

#include "speech/narration_departures.h"
#include "speech/recognizer.h"

namespace vf {

// The added words heard in a departure's stretch, or empty when the hearings are not sure
// of them. beside is the stretch heard as its script word and other words, freely the
// same stretch heard with no word known; both in order, from the general vocabulary.
std::string named_addition(const ScriptDeparture& departure,
                           const std::vector<RecognizedWord>& beside,
                           const std::vector<RecognizedWord>& freely);

// Hears each added departure's stretch of the samples (at rate) again and names its words
// where it can.
void name_added_words(std::vector<std::vector<ScriptDeparture>>& departures,
                      std::span<const float> samples, int rate, SpeechRecognizer& recognizer);

}  // namespace vf
