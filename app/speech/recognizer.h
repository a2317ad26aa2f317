#pragma once
// The speech recognizer behind the narration transcriber: an engine that turns short
// stretches of 16 kHz mono speech into timed words.
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vf {

// A model that cannot be found or loaded, or an engine failure. The message is shown
// to the user as the build's failure.
class RecognizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RecognizedWord {
    std::string text;  // lower case; for a script, one of its words
    double start = 0.0;
    double end = 0.0;
    // How sure the engine is of the word (its posterior, 0 to 1); words of a script
    // pass are not scored and count as sure.
    double confidence = 1.0;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // Recognizes one utterance; times are seconds from the utterance's first sample.
    virtual std::vector<RecognizedWord> recognize(std::span<const float> samples) = 0;
    // Recognizes one stretch known to hold the script word `known` (as its last word when
    // known_last, else its first) and other words, heard with a general vocabulary of the
    // script's language, to name words a narrator added. Empty when the engine has no
    // such vocabulary.
    virtual std::vector<RecognizedWord> recognize_beside(std::span<const float> samples,
                                                         const std::string& known,
                                                         bool known_last) {
        (void)samples, (void)known, (void)known_last;
        return {};
    }
    // The same stretch heard with the general vocabulary alone, to confirm the first
    // hearing.
    virtual std::vector<RecognizedWord> recognize_freely(std::span<const float> samples) {
        (void)samples;
        return {};
    }
};

// What the transcriber asks of an engine.
struct RecognizerSetup {
    std::string model_size;
    // The words of the narration's script, sentence by sentence; empty when there is
    // no script, and the engine then uses its general language model.
    std::vector<std::vector<std::string>> script_sentences;
};

using RecognizerFactory = std::function<std::unique_ptr<SpeechRecognizer>(const RecognizerSetup&)>;

// The engine that ships: PocketSphinx with the model folder named by the model size.
std::unique_ptr<SpeechRecognizer> make_pocketsphinx_recognizer(const RecognizerSetup& setup);

}  // namespace vf
