#include "speech/pocketsphinx_recognizer.h"

#include <fmt/format.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <unordered_set>

#include "speech/recognizer_language_model.h"
#include "speech/recognizer_lexicon.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;
namespace {

constexpr const char* SYSTEM_MODEL_ROOT = "/usr/share/pocketsphinx/model";
constexpr double FRAMES_PER_SECOND = 100.0;  // the engine's default frame rate

// The engine reports through a process-wide hook; its warnings and errors go to our log.
void forward_engine_message(void*, err_lvl_t level, const char* format, ...) {
    if (level < ERR_WARN || !format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) get_logger("velnor-fenzo.subtitle")->debug("PocketSphinx: {}", line);
}

void route_engine_messages() {
    static std::once_flag once;
    std::call_once(once, [] {
        err_set_logfp(nullptr);  // also silences the configuration dump
        err_set_callback(forward_engine_message, nullptr);
    });
}

bool valid_size_name(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

std::optional<fs::path> first_file(const fs::path& folder, const std::vector<std::string>& suffixes,
                                   const std::string& avoid) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!avoid.empty() && name.find(avoid) != std::string::npos) continue;
        for (const auto& suffix : suffixes)
            if (name.size() > suffix.size() && name.ends_with(suffix))
                found.push_back(entry.path());
    }
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end());
    return found.front();
}

std::optional<SpeechModel> model_in(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    SpeechModel model;
    model.folder = folder;
    const fs::path same_name = folder / folder.filename();
    if (fs::exists(same_name / "mdef", ec)) {
        model.acoustic = same_name;
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_directory(ec) && fs::exists(entry.path() / "mdef", ec)) {
                model.acoustic = entry.path();
                break;
            }
    }
    const auto lm = first_file(folder, {".lm.bin", ".lm", ".arpa"}, "-phone");
    const auto dict = first_file(folder, {".dict", ".dic"}, "");
    if (model.acoustic.empty() || !lm || !dict) {
        throw RecognizerError(fmt::format(
            "Speech recognition model folder {} is incomplete (it needs an acoustic model "
            "folder, a language model and a pronunciation dictionary)",
            folder.string()));
    }
    model.language_model = *lm;
    model.dictionary = *dict;
    return model;
}

std::string strip_alternate(const char* word) {
    std::string w(word);
    if (const size_t paren = w.find('('); paren != std::string::npos && paren > 0) w.resize(paren);
    return w;
}

}  // namespace

std::vector<fs::path> speech_model_roots() {
    std::vector<fs::path> roots;
    if (QCoreApplication::instance())
        roots.emplace_back(
            QDir(QCoreApplication::applicationDirPath()).filePath("speech-models").toStdString());
    roots.emplace_back(SYSTEM_MODEL_ROOT);
    return roots;
}

SpeechModel find_speech_model(const std::string& model_size, const std::vector<fs::path>& roots) {
    if (!valid_size_name(model_size))
        throw RecognizerError(
            fmt::format("Invalid speech recognition model name \"{}\"", model_size));
    const std::string folder = model_size == "base" ? "en-us" : model_size;
    std::string searched;
    for (const auto& root : roots) {
        if (auto model = model_in(root / folder)) return *model;
        searched += (searched.empty() ? "" : ", ") + root.string();
    }
    throw RecognizerError(fmt::format("Speech recognition model \"{}\" not found (searched {})",
                                      model_size, searched));
}

PocketSphinxRecognizer::PocketSphinxRecognizer(
    const SpeechModel& model, const std::vector<std::vector<std::string>>& script_sentences) {
    route_engine_messages();
    if (script_sentences.empty())
        init_decoder(model.language_model.string(), model.dictionary.string(), model);
    else
        load_script_model(model, script_sentences);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    if (decoder_) ps_free(decoder_);
}

void PocketSphinxRecognizer::init_decoder(const std::string& language_model,
                                          const std::string& dictionary, const SpeechModel& model) {
    // The engine's own silence removal is off: it drops frames, and word times would then
    // no longer count from the start of the utterance. The flat second pass costs a third
    // of the time and gains nothing measurable with a script's language model. Dither
    // (seeded, so results repeat) keeps digital silence, common between takes joined in
    // an editor, from throwing off the cepstral mean the decoder carries from one
    // utterance to the next.
    cmd_ln_t* config = cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", model.acoustic.string().c_str(), "-lm",
        language_model.c_str(), "-dict", dictionary.c_str(), "-samprate", "16000",
        "-remove_silence", "no", "-fwdflat", "no", "-dither", "yes", "-seed", "1", nullptr);
    if (!config)
        throw RecognizerError("Cannot configure the speech recognizer for " +
                              model.folder.string());
    decoder_ = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder_)
        throw RecognizerError("Cannot load the speech recognition model from " +
                              model.folder.string());
}

void PocketSphinxRecognizer::load_script_model(
    const SpeechModel& model, const std::vector<std::vector<std::string>>& sentences) {
    std::unordered_set<std::string> wanted;
    std::vector<std::string> all_words;
    for (const auto& s : sentences) {
        wanted.insert(s.begin(), s.end());
        all_words.insert(all_words.end(), s.begin(), s.end());
    }
    const ScriptLanguage language = guess_language(all_words);
    // Suffixed names in a Turkish story ("Washington'da") are looked up without suffix.
    std::unordered_set<std::string> lookup = wanted;
    for (const auto& w : wanted) lookup.insert(w.substr(0, w.find('\'')));
    for (const auto& w : number_words()) lookup.insert(w);
    const auto dict = language == ScriptLanguage::Polish
                          ? PronunciationDictionary()
                          : PronunciationDictionary::load(model.dictionary.string(), &lookup);

    // Neutral ids keep any spelling (apostrophes, non-Latin letters) out of the engine's
    // file formats.
    std::unordered_map<std::string, std::string> word_to_id;
    std::string dict_text;
    for (const auto& word : std::set<std::string>(wanted.begin(), wanted.end())) {
        const auto prons = dict.pronounce(word, language);
        if (prons.empty()) continue;
        const std::string id = "w" + std::to_string(word_to_id.size());
        word_to_id[word] = id;
        id_to_word_[id] = word;
        for (size_t i = 0; i < prons.size(); ++i)
            dict_text += (i == 0 ? id : fmt::format("{}({})", id, i + 1)) + " " + prons[i] + "\n";
    }
    std::vector<std::vector<std::string>> id_sentences;
    for (const auto& s : sentences) {
        std::vector<std::string> ids;
        for (const auto& w : s)
            if (auto it = word_to_id.find(w); it != word_to_id.end()) ids.push_back(it->second);
        if (!ids.empty()) id_sentences.push_back(std::move(ids));
    }
    if (id_sentences.empty())
        throw RecognizerError(
            "The story's words cannot be spelled out for the speech model (it reads Latin "
            "letters only)");

    QTemporaryDir work;
    if (!work.isValid())
        throw RecognizerError("Cannot create a temporary folder for the speech model");
    const std::string lm_path = work.filePath("script.lm").toStdString();
    const std::string dict_path = work.filePath("script.dict").toStdString();
    for (const auto& [path, text] :
         {std::pair{lm_path, bigram_arpa(id_sentences)}, std::pair{dict_path, dict_text}}) {
        std::ofstream out(path);
        out << text;
        if (!out.flush())
            throw RecognizerError("Cannot write the story's language model to " + path);
    }
    init_decoder(lm_path, dict_path, model);
}

std::vector<RecognizedWord> PocketSphinxRecognizer::recognize(std::span<const float> samples) {
    pcm_.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm_[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    if (ps_start_utt(decoder_) < 0) throw RecognizerError("The speech recognizer failed to start");
    if (!pcm_.empty() && ps_process_raw(decoder_, pcm_.data(), pcm_.size(), FALSE, TRUE) < 0) {
        ps_end_utt(decoder_);
        throw RecognizerError("The speech recognizer failed on the audio");
    }
    ps_end_utt(decoder_);

    std::vector<RecognizedWord> words;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
        const char* raw = ps_seg_word(seg);
        if (!raw || raw[0] == '<' || raw[0] == '[' || raw[0] == '+') continue;  // silence, noise
        std::string word = strip_alternate(raw);
        if (!id_to_word_.empty()) {
            const auto it = id_to_word_.find(word);
            if (it == id_to_word_.end()) continue;
            word = it->second;
        }
        int first = 0;
        int last = 0;
        ps_seg_frames(seg, &first, &last);
        words.push_back({word, first / FRAMES_PER_SECOND, (last + 1) / FRAMES_PER_SECOND});
    }
    return words;
}

std::unique_ptr<SpeechRecognizer> make_pocketsphinx_recognizer(const RecognizerSetup& setup) {
    const SpeechModel model = find_speech_model(setup.model_size);
    return std::make_unique<PocketSphinxRecognizer>(model, setup.script_sentences);
}

}  // namespace vf
