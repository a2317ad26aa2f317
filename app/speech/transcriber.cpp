#include "speech/transcriber.h"

#include <fmt/format.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <span>

#include "speech/added_words.h"
#include "speech/recognizer_alignment.h"
#include "speech/recognizer_pauses.h"
#include "speech/recognizer_script.h"
#include "utils/log.h"
#include "utils/time_format.h"

namespace vf {
namespace {

constexpr double MIN_PAUSE = 0.15;      // seconds of quiet that count as a pause
constexpr double MAX_UTTERANCE = 20.0;  // seconds of audio per recognizer call

// Progress never runs backwards, whichever phase reports it.
class Progress {
public:
    explicit Progress(const AudioTranscriber::ProgressCallback& callback) : callback_(callback) {}
    void report(double fraction) {
        const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 100);
        if (!callback_ || percent <= last_) return;
        last_ = percent;
        callback_(percent);
    }

private:
    const AudioTranscriber::ProgressCallback& callback_;
    int last_ = -1;
};

}  // namespace

AudioTranscriber::AudioTranscriber(std::string model_size)
    : AudioTranscriber(std::move(model_size), make_pocketsphinx_recognizer) {}

AudioTranscriber::AudioTranscriber(std::string model_size, RecognizerFactory factory)
    : model_size_(std::move(model_size)), factory_(std::move(factory)) {}

namespace {

std::vector<std::vector<std::string>> sentence_words(const ScriptText& script) {
    std::vector<std::vector<std::string>> out;
    for (const auto& sentence : script.sentences) {
        const auto first = script.words.begin() + static_cast<long>(sentence.first);
        out.emplace_back(first, first + static_cast<long>(sentence.count));
    }
    return out;
}

// Words of samples[from, to) seconds, timed from the recording's start.
std::vector<RecognizedWord> words_in(SpeechRecognizer& recognizer, std::span<const float> samples,
                                     double from, double to) {
    const auto first = static_cast<size_t>(std::max(0.0, from) * WHISPER_SAMPLE_RATE);
    const auto last = std::min(samples.size(), static_cast<size_t>(to * WHISPER_SAMPLE_RATE));
    if (last <= first) return {};
    const double offset = static_cast<double>(first) / WHISPER_SAMPLE_RATE;
    auto words = recognizer.recognize(samples.subspan(first, last - first));
    for (auto& w : words) {
        w.start += offset;
        w.end += offset;
    }
    return words;
}

// The stretches of speech inside an utterance, each with a little of the quiet around it.
std::vector<TimeSpan> speech_stretches(const TimeSpan& span, const std::vector<TimeSpan>& pauses) {
    constexpr double MARGIN = 0.1;
    std::vector<TimeSpan> out;
    double from = span.start;
    for (const auto& p : pauses) {
        if (p.end <= span.start || p.start >= span.end) continue;
        if (p.start > from) out.push_back({from, std::min(span.end, p.start + MARGIN)});
        from = std::max(from, p.end - MARGIN);
    }
    if (span.end > from) out.push_back({from, span.end});
    return out;
}

// Recognizes the audio utterance by utterance (cut at pauses); false when cancelled.
// Now and then the engine takes a whole utterance of clear speech for silence (a voice
// it finds hard, a sentence opening the story's language model does not expect); its
// stretches between pauses, heard one by one, then give the words.
bool recognize_utterances(SpeechRecognizer& recognizer, std::span<const float> samples,
                          const std::vector<TimeSpan>& pauses, double duration,
                          const std::function<bool()>& cancelled, Progress& report,
                          std::vector<RecognizedWord>& words) {
    for (const auto& span : plan_utterances(pauses, duration, MAX_UTTERANCE)) {
        if (cancelled()) return false;
        auto heard = words_in(recognizer, samples, span.start, span.end);
        if (heard.empty()) {
            const auto stretches = speech_stretches(span, pauses);
            if (stretches.size() > 1)
                for (const auto& stretch : stretches) {
                    auto more = words_in(recognizer, samples, stretch.start, stretch.end);
                    heard.insert(heard.end(), more.begin(), more.end());
                }
        }
        words.insert(words.end(), heard.begin(), heard.end());
        report.report(std::min(0.99, span.end / duration));
    }
    return true;
}

}  // namespace

std::string AudioTranscriber::transcribe(std::span<const float> samples, const std::string& source,
                                         const ProgressCallback& progress,
                                         const CancelQuery& is_cancelled) {
    const auto log = get_logger("velnor-fenzo.subtitle");
    const std::function<bool()> cancelled = [&] {
        if (!is_cancelled || !is_cancelled()) return false;
        log->info("Transcription cancelled by user");
        return true;
    };
    // A decode cancelled on its way here needs no model.
    if (cancelled()) return {};

    log->info("Initializing Whisper model ({}) on CPU...", model_size_);
    const ScriptText script = parse_script(script_);
    const auto recognizer = factory_(RecognizerSetup{model_size_, sentence_words(script)});
    log->info("Speech engine ready: model \"{}\", {}", model_size_,
              script.words.empty()
                  ? "general language model"
                  : fmt::format("language model of the story's {} words", script.words.size()));

    log->info("Starting transcription for: {}", source);

    double duration = static_cast<double>(samples.size()) / WHISPER_SAMPLE_RATE;
    if (duration <= 0.0) duration = 1.0;
    Progress report(progress);
    const auto pauses = find_pauses(samples, WHISPER_SAMPLE_RATE, MIN_PAUSE);
    std::vector<RecognizedWord> words;
    if (!recognize_utterances(*recognizer, samples, pauses, duration, cancelled, report, words))
        return {};

    departures_.clear();
    std::vector<TimedText> segments;
    if (script.words.empty()) {
        segments = word_segments(words, pauses);
    } else {
        const auto match = align_narration(script, words, pauses);
        segments = script_segments(script, words, pauses, match);
        departures_ =
            narration_departures(script, words, pauses, match, segments,
                                 static_cast<double>(samples.size()) / WHISPER_SAMPLE_RATE);
        name_added_words(departures_, samples, WHISPER_SAMPLE_RATE, *recognizer);
    }
    std::string srt;
    int number = 0;
    for (const auto& segment : segments) {
        if (cancelled()) return {};
        srt += std::to_string(++number) + "\n";
        srt += format_srt_time(segment.start) + " --> " + format_srt_time(segment.end) + "\n";
        srt += QString::fromStdString(segment.text).trimmed().toStdString() + "\n\n";
        report.report(segment.end / duration);
    }
    report.report(1.0);
    log->info("Transcription finished successfully");
    if (!srt.empty()) srt.pop_back();  // one line feed after the last text
    return srt;
}

}  // namespace vf
