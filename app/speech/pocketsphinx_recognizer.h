#pragma once
// PocketSphinx as the transcriber's speech engine.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/recognizer.h"

struct ps_decoder_s;

namespace vf {

// The parts of a speech model folder: an acoustic model folder, a general language model
// and a pronunciation dictionary.
struct SpeechModel {
    std::filesystem::path folder;
    std::filesystem::path acoustic;
    std::filesystem::path language_model;
    std::filesystem::path dictionary;
};

// Folders searched for speech models, in order: "speech-models" beside the program,
// then the system's PocketSphinx model folder.
std::vector<std::filesystem::path> speech_model_roots();

// The model folder for a model size: the size names a folder in one of the roots, and
// the default size "base" stands for the stock US English model "en-us". Throws
// RecognizerError when no complete model is found.
SpeechModel find_speech_model(
    const std::string& model_size,
    const std::vector<std::filesystem::path>& roots = speech_model_roots());

class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    // With script sentences, the decoder uses a language model and dictionary built from
    // the script alone; otherwise the model's general ones.
    PocketSphinxRecognizer(const SpeechModel& model,
                           const std::vector<std::vector<std::string>>& script_sentences);
    ~PocketSphinxRecognizer() override;

    std::vector<RecognizedWord> recognize(std::span<const float> samples) override;
    std::vector<RecognizedWord> recognize_beside(std::span<const float> samples,
                                                 const std::string& known,
                                                 bool known_last) override;
    std::vector<RecognizedWord> recognize_freely(std::span<const float> samples) override;

private:
    // An engine and what its dictionary entries stand for. Story models name words by
    // neutral ids ("w17"), keeping any spelling (apostrophes, non-Latin letters) out of
    // the engine's file formats; the English general model names them as written.
    struct Decoder {
        ps_decoder_s* engine = nullptr;
        std::unordered_map<std::string, std::string> id_to_word;
    };

    Decoder script_model(const std::vector<std::vector<std::string>>& sentences) const;
    Decoder general_model() const;
    // The general model, made on first use; false when the story's language has none.
    bool general_ready();
    // With scored, each word carries its posterior.
    std::vector<RecognizedWord> run(const Decoder& decoder, std::span<const float> samples,
                                    bool scored);

    SpeechModel model_;
    std::vector<std::vector<std::string>> sentences_;
    Decoder script_;
    // Made on first use: most narrations add nothing to name.
    Decoder general_;
    std::vector<short> pcm_;
};

}  // namespace vf
