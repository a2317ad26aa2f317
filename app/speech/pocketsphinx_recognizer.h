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

private:
    void load_script_model(const SpeechModel& model,
                           const std::vector<std::vector<std::string>>& sentences);
    void init_decoder(const std::string& language_model, const std::string& dictionary,
                      const SpeechModel& model);

    ps_decoder_s* decoder_ = nullptr;
    // Dictionary entries of a script model are neutral ids ("w17"); this maps them back.
    std::unordered_map<std::string, std::string> id_to_word_;
    std::vector<short> pcm_;
};

}  // namespace vf
