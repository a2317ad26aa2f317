/*
 * Finds a PocketSphinx model on disk and recognizes 16 kHz float samples with it. Two decoders are
 * kept. The script decoder runs on a bigram language model of the script's sentences and serves
 * the main hearing. The general decoder, built on first need from the script plus the language's
 * common words, serves free hearing and hearing beside a known word. Words reach the engine as
 * neutral ids, or as themselves for the English general decoder, and each decoder's id_to_word
 * maps the output back. run converts the samples, decodes one utterance and returns words with
 * times in seconds and, when asked, posterior confidences.
 */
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

#include "speech/general_vocabulary.h"
#include "speech/recognizer_language_model.h"
#include "speech/recognizer_lexicon.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;
namespace {

constexpr const char* SYSTEM_MODEL_ROOT = "/usr/share/pocketsphinx/model";
// Frame indices divide by this: frame 150 is 1.5 s.
constexpr double FRAMES_PER_SECOND = 100.0;  // the engine's default frame rate

// The engine reports through a process-wide hook; its warnings and errors go to our log.
void forward_engine_message(void*, err_lvl_t level, const char* format, ...) {
    // Levels below warning are dropped. vsnprintf truncates longer messages to 511 characters.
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
    // call_once installs the hook a single time even when several recognizers are built at once.
    static std::once_flag once;
    std::call_once(once, [] {
        err_set_logfp(nullptr);  // also silences the configuration dump
        err_set_callback(forward_engine_message, nullptr);
    });
}

// Only letters, digits, '-', '_' and '.' are allowed, with no leading dot, so the name stays a
// single folder name under each root.
bool valid_size_name(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// A name must be longer than its suffix, so a bare ".lm" is skipped, and names containing avoid
// are skipped too. Sorting the matches makes the choice independent of directory order. An
// unreadable folder yields nullopt.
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

// Returns nullopt only when the folder is missing. A folder that exists but is incomplete throws,
// so the search stops at the first root that has it. The acoustic model is the same-named
// subfolder if it holds mdef, else the first subfolder that does. Language model files with
// "-phone" in the name are skipped.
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
    // "word(2)" becomes "word". A name starting with '(' is kept whole.
    if (const size_t paren = w.find('('); paren != std::string::npos && paren > 0) w.resize(paren);
    return w;
}

}  // namespace

std::vector<fs::path> speech_model_roots() {
    std::vector<fs::path> roots;
    // The folder beside the executable is searched first, but only when a Qt application object
    // exists; the system root comes last.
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
    // "base" maps to the "en-us" folder; any other name is used as the folder itself.
    const std::string folder = model_size == "base" ? "en-us" : model_size;
    std::string searched;
    for (const auto& root : roots) {
        if (auto model = model_in(root / folder)) return *model;
        // The roots tried are collected only for the error message.
        searched += (searched.empty() ? "" : ", ") + root.string();
    }
    throw RecognizerError(fmt::format("Speech recognition model \"{}\" not found (searched {})",
                                      model_size, searched));
}

namespace {

// The engine's own silence removal is off: it drops frames, and word times would then no
// longer count from the start of the utterance. The flat second pass costs a third of the
// time and gains nothing measurable with a script's language model. Dither (seeded, so
// results repeat) keeps digital silence, common between takes joined in an editor, from
// throwing off the cepstral mean the decoder carries from one utterance to the next.
ps_decoder_s* make_engine(const std::string& language_model, const std::string& dictionary,
                          const SpeechModel& model) {
    cmd_ln_t* config = cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", model.acoustic.string().c_str(), "-lm",
        language_model.c_str(), "-dict", dictionary.c_str(), "-samprate", "16000",
        "-remove_silence", "no", "-fwdflat", "no", "-dither", "yes", "-seed", "1", nullptr);
    if (!config)
        throw RecognizerError("Cannot configure the speech recognizer for " +
                              model.folder.string());
    ps_decoder_s* engine = ps_init(config);
    cmd_ln_free_r(config);
    if (!engine)
        throw RecognizerError("Cannot load the speech recognition model from " +
                              model.folder.string());
    return engine;
}

std::vector<std::string> words_of(const std::vector<std::vector<std::string>>& sentences) {
    std::vector<std::string> out;
    for (const auto& s : sentences) out.insert(out.end(), s.begin(), s.end());
    return out;
}

ScriptLanguage language_of(const std::vector<std::vector<std::string>>& sentences) {
    return guess_language(words_of(sentences));
}

// The model's dictionary entries a vocabulary may use. Suffixed names in a Turkish story
// ("Washington'da") are looked up without their suffix.
PronunciationDictionary dictionary_for(const SpeechModel& model,
                                       const std::vector<std::string>& vocabulary,
                                       ScriptLanguage language) {
    // Polish gets an empty dictionary, so none of its words have a pronunciation there.
    if (language == ScriptLanguage::Polish) return {};
    std::unordered_set<std::string> lookup(vocabulary.begin(), vocabulary.end());
    // Each word is also looked up up to its apostrophe, so "Washington'da" finds "Washington".
    // Number words are always added.
    for (const auto& w : vocabulary) lookup.insert(w.substr(0, w.find('\'')));
    for (const auto& w : number_words()) lookup.insert(w);
    return PronunciationDictionary::load(model.dictionary.string(), &lookup);
}

}  // namespace

PocketSphinxRecognizer::PocketSphinxRecognizer(
    const SpeechModel& model, const std::vector<std::vector<std::string>>& script_sentences)
    : model_(model), sentences_(script_sentences) {
    // With no script, the engine runs on the model's own language model and dictionary. Its
    // id_to_word stays empty, so run passes the engine's words through unchanged.
    route_engine_messages();
    if (script_sentences.empty())
        script_.engine =
            make_engine(model.language_model.string(), model.dictionary.string(), model);
    else
        script_ = script_model(script_sentences);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    // Each Decoder's engine is owned here and freed once.
    for (const Decoder* d : {&script_, &general_})
        if (d->engine) ps_free(d->engine);
}

namespace {

// Writes a dictionary of neutral ids for the vocabulary and a language model of the
// sentences in those ids, and starts an engine on them.
ps_decoder_s* id_engine(const SpeechModel& model, const std::vector<std::string>& vocabulary,
                        const std::vector<std::vector<std::string>>& sentences,
                        ScriptLanguage language,
                        std::unordered_map<std::string, std::string>& id_to_word) {
    const auto dict = dictionary_for(model, vocabulary, language);
    std::unordered_map<std::string, std::string> word_to_id;
    std::string dict_text;
    // Ids "w0", "w1" and so on follow the sorted unique words, and only words with a pronunciation
    // get one. Alternates are written "w0(2)", so the engine's files hold only ASCII ids.
    for (const auto& word : std::set<std::string>(vocabulary.begin(), vocabulary.end())) {
        const auto prons = dict.pronounce(word, language);
        if (prons.empty()) continue;
        const std::string id = "w" + std::to_string(word_to_id.size());
        word_to_id[word] = id;
        id_to_word[id] = word;
        for (size_t i = 0; i < prons.size(); ++i)
            dict_text += (i == 0 ? id : fmt::format("{}({})", id, i + 1)) + " " + prons[i] + "\n";
    }
    std::vector<std::vector<std::string>> id_sentences;
    // Words without an id are dropped from their sentence, and sentences left empty are dropped.
    // If none remain, it throws.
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

    // The folder and its files are removed when work goes out of scope, after make_engine has
    // loaded them.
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
    return make_engine(lm_path, dict_path, model);
}

}  // namespace

PocketSphinxRecognizer::Decoder PocketSphinxRecognizer::script_model(
    const std::vector<std::vector<std::string>>& sentences) const {
    Decoder d;
    d.engine =
        id_engine(model_, words_of(sentences), sentences, language_of(sentences), d.id_to_word);
    return d;
}

// The story's words and the language's frequent ones. English weighs them by the model's
// general language model, the words of a real language's use; Turkish has none, and
// lets each word follow any other.
PocketSphinxRecognizer::Decoder PocketSphinxRecognizer::general_model() const {
    Decoder d;
    const ScriptLanguage language = language_of(sentences_);
    // Polish gets no engine, so general_ready is false and the general hearings return nothing.
    if (language == ScriptLanguage::Polish) return d;
    const auto& common =
        language == ScriptLanguage::English ? common_english_words() : common_turkish_words();
    if (language == ScriptLanguage::Turkish) {
        std::vector<std::vector<std::string>> sentences = sentences_;
        // Each common word becomes a one-word sentence of the bigram model.
        for (const auto& word : common) sentences.push_back({word});
        d.engine = id_engine(model_, words_of(sentences), sentences, language, d.id_to_word);
        return d;
    }
    // English words are plain ASCII: the dictionary names them as written, as the
    // general language model does.
    std::vector<std::string> vocabulary = words_of(sentences_);
    vocabulary.insert(vocabulary.end(), common.begin(), common.end());
    const auto dict = dictionary_for(model_, vocabulary, language);
    std::string dict_text;
    for (const auto& word : std::set<std::string>(vocabulary.begin(), vocabulary.end())) {
        const auto prons = dict.pronounce(word, language);
        // Only words with a pronunciation enter id_to_word, mapped to themselves. run then drops
        // any other word the engine reports.
        if (!prons.empty()) d.id_to_word[word] = word;
        for (size_t i = 0; i < prons.size(); ++i)
            dict_text +=
                (i == 0 ? word : fmt::format("{}({})", word, i + 1)) + " " + prons[i] + "\n";
    }
    QTemporaryDir work;
    const std::string dict_path = work.filePath("general.dict").toStdString();
    // The dictionary stream is flushed before make_engine reads the file; an unusable folder or a
    // failed flush throws.
    if (!work.isValid() || !(std::ofstream(dict_path) << dict_text).flush())
        throw RecognizerError("Cannot write the general dictionary to " + dict_path);
    d.engine = make_engine(model_.language_model.string(), dict_path, model_);
    return d;
}

bool PocketSphinxRecognizer::general_ready() {
    // Built on the first call that needs it, and never built without script sentences. A Polish
    // script leaves the engine null, so each later call tries again and returns false.
    if (!general_.engine && !sentences_.empty()) general_ = general_model();
    return general_.engine != nullptr;
}

std::vector<RecognizedWord> PocketSphinxRecognizer::recognize(std::span<const float> samples) {
    // Unscored: confidences are left at RecognizedWord's default.
    return run(script_, samples, false);
}

// A language model of the known word beside any one word of the general vocabulary
// (more are allowed, less likely) anchors the hearing on the one word known to be there.
// A grammar would force it too, but gives no posteriors and fills the stretch with short
// words.
std::vector<RecognizedWord> PocketSphinxRecognizer::recognize_beside(std::span<const float> samples,
                                                                     const std::string& known,
                                                                     bool known_last) {
    if (!general_ready()) return {};
    std::string known_id;
    // The known word is matched by its text. If it has no pronunciation in the general vocabulary,
    // the result is empty.
    for (const auto& [id, word] : general_.id_to_word)
        if (word == known) known_id = id;
    if (known_id.empty()) return {};
    std::vector<std::vector<std::string>> pairs;
    // With known "river" and known_last set, every other word w gives the sentence "w river".
    for (const auto& entry : general_.id_to_word)
        if (entry.first != known_id)
            pairs.push_back(known_last ? std::vector{entry.first, known_id}
                                       : std::vector{known_id, entry.first});
    QTemporaryDir work;
    const std::string lm_path = work.filePath("beside.lm").toStdString();
    std::ofstream(lm_path) << bigram_arpa(pairs);
    constexpr const char* SEARCH = "beside";
    // The current search name is copied into a string before any search is changed. It is restored
    // afterwards and the temporary "beside" search removed, so recognize_freely uses the general
    // model again.
    const std::string general_search = ps_get_search(general_.engine);
    if (!work.isValid() || ps_set_lm_file(general_.engine, SEARCH, lm_path.c_str()) < 0 ||
        ps_set_search(general_.engine, SEARCH) < 0)
        throw RecognizerError("The speech recognizer cannot read its language model");
    auto words = run(general_, samples, true);
    ps_set_search(general_.engine, general_search.c_str());
    ps_unset_search(general_.engine, SEARCH);
    return words;
}

std::vector<RecognizedWord> PocketSphinxRecognizer::recognize_freely(
    std::span<const float> samples) {
    if (!general_ready()) return {};
    return run(general_, samples, true);
}

std::vector<RecognizedWord> PocketSphinxRecognizer::run(const Decoder& decoder,
                                                        std::span<const float> samples,
                                                        bool scored) {
    // pcm_ is reused between calls. Samples are clamped and scaled: 0.5 becomes lround(16383.5),
    // which is 16384.
    pcm_.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm_[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    ps_decoder_s* engine = decoder.engine;
    if (ps_start_utt(engine) < 0) throw RecognizerError("The speech recognizer failed to start");
    // The whole buffer is decoded as one full utterance. The utterance is ended before throwing,
    // so the engine is not left inside one.
    if (!pcm_.empty() && ps_process_raw(engine, pcm_.data(), pcm_.size(), FALSE, TRUE) < 0) {
        ps_end_utt(engine);
        throw RecognizerError("The speech recognizer failed on the audio");
    }
    ps_end_utt(engine);
    // Posteriors come from the lattice of the best paths.
    if (scored) ps_get_prob(engine);

    std::vector<RecognizedWord> words;
    for (ps_seg_t* seg = ps_seg_iter(engine); seg; seg = ps_seg_next(seg)) {
        const char* raw = ps_seg_word(seg);
        // Fillers such as "<s>", "[NOISE]" and "++" entries are skipped.
        if (!raw || raw[0] == '<' || raw[0] == '[' || raw[0] == '+') continue;  // silence, noise
        std::string word = strip_alternate(raw);
        // An empty map passes words through. Otherwise an id missing from the map is dropped.
        if (!decoder.id_to_word.empty()) {
            const auto it = decoder.id_to_word.find(word);
            if (it == decoder.id_to_word.end()) continue;
            word = it->second;
        }
        int first = 0;
        int last = 0;
        ps_seg_frames(seg, &first, &last);
        // The end counts the last frame whole: frames 150 to 199 give 1.5 s to 2.0 s.
        RecognizedWord heard{word, first / FRAMES_PER_SECOND, (last + 1) / FRAMES_PER_SECOND};
        if (scored) {
            int32 acoustic = 0;
            int32 language = 0;
            int32 backoff = 0;
            // ps_seg_prob gives a log posterior in the engine's logmath base, and logmath_exp
            // turns it into a probability.
            heard.confidence = logmath_exp(ps_get_logmath(engine),
                                           ps_seg_prob(seg, &acoustic, &language, &backoff));
        }
        words.push_back(std::move(heard));
    }
    return words;
}

std::unique_ptr<SpeechRecognizer> make_pocketsphinx_recognizer(const RecognizerSetup& setup) {
    // The model is found by its size name across the default roots, and the recognizer is built
    // with the setup's script sentences.
    const SpeechModel model = find_speech_model(setup.model_size);
    return std::make_unique<PocketSphinxRecognizer>(model, setup.script_sentences);
}

}  // namespace vf
