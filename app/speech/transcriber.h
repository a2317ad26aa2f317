#pragma once
// Creates the narration's subtitles from its audio when no subtitle file was given.
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/narration_departures.h"
#include "speech/recognizer.h"

namespace vf {

// Rate of the samples fed to the recognizer.
inline constexpr int WHISPER_SAMPLE_RATE = 16000;

// A missing audio file (reported by whoever decodes the narration); recognizer failures
// arrive as RecognizerError.
class TranscriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioTranscriber {
public:
    using ProgressCallback = std::function<void(int percent)>;
    using CancelQuery = std::function<bool()>;

    explicit AudioTranscriber(std::string model_size = "base");
    // With another engine (tests use a scripted one).
    AudioTranscriber(std::string model_size, RecognizerFactory factory);

    // The narration's script (the scenes' texts, one after another). Recognition is far
    // more accurate when the recognizer knows what is being read, and subtitles then
    // carry the script's own spelling and punctuation.
    void set_script(std::string script_text) { script_ = std::move(script_text); }

    // SubRip text of the recognized segments of the narration's samples (mono, at
    // WHISPER_SAMPLE_RATE; source names them in the log); empty when cancelled. Segments
    // are a sentence or shorter and in time order. The caller decodes the audio, so this
    // library needs no media decoder.
    std::string transcribe(std::span<const float> samples, const std::string& source,
                           const ProgressCallback& progress = {},
                           const CancelQuery& is_cancelled = {});

    const std::string& model_size() const { return model_size_; }
    // After transcribe with a script: for each SubRip block in order, where the narration
    // departed from the script in it.
    const std::vector<std::vector<ScriptDeparture>>& departures() const { return departures_; }

private:
    std::string model_size_;
    RecognizerFactory factory_;
    std::string script_;
    std::vector<std::vector<ScriptDeparture>> departures_;
};

}  // namespace vf
