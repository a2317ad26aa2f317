#include "speech/transcriber.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "speech/pocketsphinx_recognizer.h"
#include "speech/recognizer_alignment.h"
#include "speech/recognizer_language_model.h"
#include "speech/recognizer_lexicon.h"
#include "speech/recognizer_pauses.h"
#include "speech/recognizer_script.h"
#include "support/test_support.h"
#include "utils/log.h"

namespace {

std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// ---------------------------------------------------------------- script text

TEST(ScriptText, SentencesAndSubtitlePieces) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"First one. Second one!\nThird", {"First one.", "Second one!", "Third"}},
        {"Mr. Smith went home. He slept...  Then?",
         {"Mr. Smith went home.", "He slept...", "Then?"}},
        {"It cost 3.5 million. \"Run!\" she said.",
         {"It cost 3.5 million.", "\"Run!\"", "she said."}},
        {"  \n— \n", {}},
        // Cut after clause punctuation, pieces joined again while they fit.
        {"When the morning came at last, she walked down to the harbour, and she showed the "
         "letter to the oldest fisherman of the village.",
         {"When the morning came at last, she walked down to the harbour,",
          "and she showed the letter to the oldest fisherman of the village."}},
    };
    for (const auto& c : cases) {
        const auto script = vf::parse_script(c.text);
        std::vector<std::string> got;
        for (const auto& p : script.pieces) got.push_back(p.text);
        EXPECT_EQ(got, c.pieces) << c.text;
    }

    // No punctuation at all: cut between words into similar halves.
    const std::string run_on =
        "the river ran past the mill and the old miller sat by the water every day of the long "
        "summer watching the boats go by";
    const auto script = vf::parse_script(run_on);
    ASSERT_EQ(script.pieces.size(), 2u);
    size_t words = 0;
    for (const auto& p : script.pieces) {
        EXPECT_LE(p.text.size(), 80u);
        EXPECT_GT(p.text.size(), 40u);
        EXPECT_EQ(p.words.first, words);
        words += p.words.count;
    }
    EXPECT_EQ(words, script.words.size());
    EXPECT_EQ(script.sentences.size(), 1u);

    EXPECT_EQ(vf::parse_script("Don’t stop, O'Neil! Çocuk ŞİŞE").words,
              (std::vector<std::string>{"don't", "stop", "o'neil", "çocuk", "şişe"}));
}

// ---------------------------------------------------------------- pronunciations

TEST(Lexicon, NumbersSpellingAndLanguages) {
    using L = vf::ScriptLanguage;
    const auto year = vf::number_readings("1887");
    EXPECT_EQ(year.size(), 3u);
    EXPECT_EQ(year[0], split_words("one thousand eight hundred eighty seven"));
    EXPECT_EQ(year[1], split_words("one thousand eight hundred and eighty seven"));
    EXPECT_EQ(year[2], split_words("eighteen eighty seven"));
    EXPECT_EQ(vf::number_readings("1905").back(), split_words("nineteen oh five"));
    EXPECT_EQ(vf::number_readings("2005"),
              (std::vector<std::vector<std::string>>{split_words("two thousand five"),
                                                     split_words("two thousand and five")}));
    EXPECT_EQ(vf::number_readings("15"), std::vector<std::vector<std::string>>{{"fifteen"}});
    EXPECT_TRUE(vf::number_readings("99999999999").empty());
    EXPECT_TRUE(vf::number_readings("12a").empty());

    const struct {
        const char* word;
        L language;
        const char* phones;
    } spellings[] = {
        {"şişe", L::Turkish, "SH IY SH EH"},
        {"ağaç", L::Turkish, "AA CH"},
        {"cam", L::Turkish, "JH AA M"},
        {"szklaną", L::Polish, "SH K L AA N AO N"},
        {"w", L::Polish, "V"},
        {"cicho", L::Polish, "CH IY HH AO"},
        {"ciało", L::Polish, "CH AA W AO"},
        {"elif", L::English, "EH L IY F"},
        {"kathy", L::English, "K AA TH IY"},
        {"żółw", L::English, "ZH UW W"},
        {"123", L::English, ""},
    };
    for (const auto& s : spellings)
        EXPECT_EQ(vf::spelling_phones(s.word, s.language), s.phones) << s.word;

    vf::PronunciationDictionary dict;
    dict.add("go", "G OW");
    for (const auto& w : vf::number_words()) dict.add(w, "N");
    EXPECT_EQ(dict.pronounce("go"), std::vector<std::string>{"G OW"});
    EXPECT_EQ(dict.pronounce("go", L::Polish), std::vector<std::string>{"G AO"});
    EXPECT_EQ(dict.pronounce("15"), std::vector<std::string>{"N"});
    EXPECT_EQ(dict.pronounce("zorba"), std::vector<std::string>{"Z OW R B AA"});

    EXPECT_EQ(vf::guess_language(split_words("bir gün ağına parlak bir şişe takıldı")), L::Turkish);
    EXPECT_EQ(vf::guess_language(split_words("w środku był stary list")), L::Polish);
    EXPECT_EQ(vf::guess_language(split_words("a naïve café in the old town")), L::English);
}

// ---------------------------------------------------------------- language model

TEST(LanguageModel, ProbabilitiesSumToOne) {
    const std::vector<std::vector<std::string>> sentences = {
        split_words("the old man sat"), split_words("the sea was calm"),
        split_words("old man river"), split_words("the old sea")};
    std::istringstream arpa(vf::bigram_arpa(sentences));
    std::map<std::string, std::pair<double, double>> uni;  // word -> (log p, log backoff)
    std::map<std::string, std::map<std::string, double>> bi;
    std::map<int, size_t> declared;
    int section = 0;
    for (std::string line; std::getline(arpa, line);) {
        if (line.rfind("ngram ", 0) == 0) declared[line[6] - '0'] = std::stoul(line.substr(8));
        if (line == "\\1-grams:") section = 1;
        if (line == "\\2-grams:") section = 2;
        if (line.empty() || line[0] == '\\') continue;
        const auto f = split_words(line);
        if (section == 1) uni[f[1]] = {std::stod(f[0]), f.size() > 2 ? std::stod(f[2]) : 0.0};
        if (section == 2) bi[f[1]][f[2]] = std::stod(f[0]);
    }
    EXPECT_EQ(declared[1], uni.size());
    size_t bigrams = 0;
    for (const auto& [h, f] : bi) bigrams += f.size();
    EXPECT_EQ(declared[2], bigrams);

    double total = 0.0;
    for (const auto& [w, p] : uni)
        if (w != "<s>") total += std::pow(10.0, p.first);
    EXPECT_NEAR(total, 1.0, 1e-3);
    // Seen followers plus the backed-off share of every other word: one in total.
    for (const auto& [history, followers] : bi) {
        double sum = 0.0;
        for (const auto& [w, p] : uni) {
            if (w == "<s>") continue;
            const auto it = followers.find(w);
            sum += it != followers.end() ? std::pow(10.0, it->second)
                                         : std::pow(10.0, uni[history].second + p.first);
        }
        EXPECT_NEAR(sum, 1.0, 2e-3) << history;
    }
    // The script's order is strongly preferred.
    EXPECT_GT(bi["old"]["man"], std::log10(0.6));
}

// ---------------------------------------------------------------- alignment

TEST(Alignment, FollowsTheScriptThroughMissedWords) {
    const auto script = split_words(
        "then he smiled and told her the whole story from that day on the lamp of the old "
        "lighthouse burned every night");
    const auto heard =
        split_words("then he smiled and told told story the on the the old burned every night");
    const auto match = vf::align_words(script, heard);
    ASSERT_EQ(match.size(), script.size());
    // The last heard words reach the end of the script instead of being discarded.
    EXPECT_EQ(match[script.size() - 1], static_cast<long>(heard.size() - 1));
    EXPECT_EQ(match[script.size() - 3], static_cast<long>(heard.size() - 3));
    for (size_t k = 0; k < script.size(); ++k)
        if (match[k] != vf::NO_MATCH && k + 1 < script.size() && match[k + 1] != vf::NO_MATCH) {
            EXPECT_LT(match[k], match[k + 1]);
        }

    EXPECT_EQ(vf::align_words(script, {}), std::vector<long>(script.size(), vf::NO_MATCH));
    EXPECT_TRUE(vf::align_words({}, heard).empty());
}

TEST(Alignment, LongNarrationsAlignInWindows) {
    // 6000 words with misrecognitions: the windows must hand over without losing track.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> vocab(0, 299);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<std::string> script;
    for (int i = 0; i < 6000; ++i) script.push_back("w" + std::to_string(vocab(rng)));
    std::vector<std::string> heard;
    std::vector<long> truth(script.size(), vf::NO_MATCH);
    for (size_t k = 0; k < script.size(); ++k) {
        const double c = chance(rng);
        if (c < 0.10) continue;  // missed
        if (c < 0.15) {
            heard.push_back("x");  // misheard
            continue;
        }
        if (c < 0.20) heard.push_back("x");  // extra word
        truth[k] = static_cast<long>(heard.size());
        heard.push_back(script[k]);
    }
    const auto match = vf::align_words(script, heard);
    size_t expected = 0;
    size_t right = 0;
    for (size_t k = 0; k < script.size(); ++k) {
        if (truth[k] == vf::NO_MATCH) continue;
        ++expected;
        right += match[k] == truth[k] ? 1 : 0;
    }
    EXPECT_GT(static_cast<double>(right) / static_cast<double>(expected), 0.97);
}

// ---------------------------------------------------------------- pauses

TEST(Pauses, FoundFromTheSignal) {
    // Tone 0-0.5, pause 0.5-0.9, tone 0.9-1.9, 0.1 s gap, tone 2.0-2.5, silence to 3.0;
    // with faint noise throughout.
    const int rate = 16000;
    std::vector<float> s(static_cast<size_t>(3.0 * rate));
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.001f);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool on = t < 0.5 || (t >= 0.9 && t < 1.9) || (t >= 2.0 && t < 2.5);
        s[i] = noise(rng) + (on ? 0.3f * static_cast<float>(std::sin(2 * M_PI * 300 * t)) : 0.0f);
    }
    const auto pauses = vf::find_pauses(s, rate, 0.15);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_NEAR(pauses[0].start, 0.5, 0.011);
    EXPECT_NEAR(pauses[0].end, 0.9, 0.011);
    EXPECT_NEAR(pauses[1].start, 2.5, 0.011);
    EXPECT_NEAR(pauses[1].end, 3.0, 0.011);

    const auto spans = vf::plan_utterances(pauses, 3.0, 20.0);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].start, 0.0, 1e-9);
    EXPECT_NEAR(spans[0].end, 0.7, 0.011);  // 0.2 s into the pause
    EXPECT_NEAR(spans[1].start, 0.7, 0.011);
    EXPECT_NEAR(spans[1].end, 2.7, 0.011);
    // Speech without any pause is cut at the maximum.
    EXPECT_EQ(vf::plan_utterances({}, 50.0, 20.0).size(), 3u);

    EXPECT_DOUBLE_EQ(vf::snap_to_onset(0.8, pauses, 0.3), pauses[0].end);
    EXPECT_DOUBLE_EQ(vf::snap_to_onset(1.5, pauses, 0.3), 1.5);
    EXPECT_DOUBLE_EQ(vf::snap_to_offset(2.4, pauses, 0.3), pauses[1].start);
}

// ---------------------------------------------------------------- transcriber contract

// Hears "hello there" in every utterance, 0.1 s after its start.
class ScriptedRecognizer : public vf::SpeechRecognizer {
public:
    explicit ScriptedRecognizer(int& calls) : calls_(calls) {}
    std::vector<vf::RecognizedWord> recognize(std::span<const float>) override {
        ++calls_;
        return {{"hello", 0.1, 0.3}, {"there", 0.3, 0.5}};
    }

private:
    int& calls_;
};

class TranscriberContract : public ::testing::Test {
protected:
    void SetUp() override {
        vf::test::ensure_gui_app();
        ASSERT_TRUE(dir_.isValid());
        // Three bursts of sound starting at 0.5, 2.0 and 3.5 s, each 0.8 s long.
        pcm_.assign(16000 * 5, 0.0f);
        for (const double start : {0.5, 2.0, 3.5})
            for (int i = 0; i < static_cast<int>(0.8 * 16000); ++i)
                pcm_[static_cast<size_t>(start * 16000) + static_cast<size_t>(i)] =
                    0.4f * static_cast<float>(std::sin(i * 0.2));
        log_sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        vf::root_log_sink()->add_sink(log_sink_);
    }
    void TearDown() override { vf::root_log_sink()->remove_sink(log_sink_); }

    vf::RecognizerFactory factory() {
        return [this](const vf::RecognizerSetup& setup) {
            setups_.push_back(setup);
            return std::make_unique<ScriptedRecognizer>(calls_);
        };
    }

    QTemporaryDir dir_;
    std::vector<float> pcm_;
    const std::string source_ = "bursts.wav";
    std::ostringstream log_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> log_sink_;
    std::vector<vf::RecognizerSetup> setups_;
    int calls_ = 0;
};

TEST_F(TranscriberContract, WritesSubRipWithProgress) {
    vf::AudioTranscriber transcriber("small", factory());
    std::vector<int> progress;
    const std::string srt =
        transcriber.transcribe(pcm_, source_, [&](int p) { progress.push_back(p); });
    // Word times count from each utterance's start, 0.2 s before its burst; the start
    // then snaps to the burst's onset 0.1 s later, the end has no pause edge near it.
    EXPECT_EQ(srt,
              "1\n00:00:00,500 --> 00:00:00,800\nhello there\n\n"
              "2\n00:00:02,000 --> 00:00:02,300\nhello there\n\n"
              "3\n00:00:03,500 --> 00:00:03,800\nhello there\n");
    EXPECT_EQ(calls_, 3);
    ASSERT_EQ(setups_.size(), 1u);
    EXPECT_EQ(setups_[0].model_size, "small");
    EXPECT_TRUE(setups_[0].script_sentences.empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    const std::string log = log_.str();
    EXPECT_NE(log.find("Initializing Whisper model (small) on CPU..."), std::string::npos);
    EXPECT_NE(log.find("Starting transcription for: " + source_), std::string::npos);
    EXPECT_NE(log.find("Transcription finished successfully"), std::string::npos);
}

TEST_F(TranscriberContract, ScriptGoesToTheEngine) {
    vf::AudioTranscriber transcriber("base", factory());
    transcriber.set_script("Hello there, friend. Hello again!\nScene two starts here.");
    transcriber.transcribe(pcm_, source_);
    ASSERT_EQ(setups_.size(), 1u);
    EXPECT_EQ(setups_[0].script_sentences,
              (std::vector<std::vector<std::string>>{split_words("hello there friend"),
                                                     split_words("hello again"),
                                                     split_words("scene two starts here")}));
}

TEST_F(TranscriberContract, Cancel) {
    vf::AudioTranscriber transcriber("base", factory());
    int polls = 0;
    EXPECT_EQ(transcriber.transcribe(pcm_, source_, {}, [&] { return ++polls > 2; }), "");
    EXPECT_NE(log_.str().find("Transcription cancelled by user"), std::string::npos);
    // Cancelled while the audio was being decoded: no model is loaded at all.
    setups_.clear();
    EXPECT_EQ(transcriber.transcribe(pcm_, source_, {}, [] { return true; }), "");
    EXPECT_TRUE(setups_.empty());
}

TEST_F(TranscriberContract, MissingOrBrokenModel) {
    vf::AudioTranscriber transcriber("no-such-model");
    try {
        transcriber.transcribe(pcm_, source_);
        ADD_FAILURE() << "no error";
    } catch (const vf::RecognizerError& e) {
        EXPECT_NE(
            std::string(e.what()).find("Speech recognition model \"no-such-model\" not found"),
            std::string::npos)
            << e.what();
    }
    EXPECT_THROW(vf::find_speech_model("../en-us"), vf::RecognizerError);
    // A folder of that name without the model's parts.
    vf::test::write_file(vf::test::fs::path(dir_.path().toStdString()) / "broken" / "notes.txt",
                         "x");
    try {
        vf::find_speech_model("broken", {dir_.path().toStdString()});
        ADD_FAILURE() << "no error";
    } catch (const vf::RecognizerError& e) {
        EXPECT_NE(std::string(e.what()).find("is incomplete"), std::string::npos) << e.what();
    }
}

}  // namespace
