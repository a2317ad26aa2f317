#include "speech/added_words.h"

#include <fmt/format.h>

#include <algorithm>

#include "utils/log.h"

namespace vf {
namespace {

// A word named below this posterior is as likely another word of like sound.
constexpr double SURE = 0.9;
// Audio kept before a scene's opening words, so their first sound is heard whole; the
// other edges of a stretch touch speech.
constexpr double MARGIN = 0.1;

// "word(posterior) ..." for the log.
std::string described(const std::vector<RecognizedWord>& words) {
    std::string out;
    for (const auto& w : words) out += fmt::format(" {}({:.2f})", w.text, w.confidence);
    return out;
}

}  // namespace

// The stretch holds the added words and the script word beside them (before them for
// words added after it, after them for words added before it). The hearing that knows
// that script word must find it at its edge and every other word with a clear posterior;
// the hearing that knows no word must hear the same words on the added side of it. A
// general vocabulary has no word for much of what narrators say, and a hearing alone then
// confidently offers the nearest it has; two hearings led differently rarely agree on it.
std::string named_addition(const ScriptDeparture& departure,
                           const std::vector<RecognizedWord>& beside,
                           const std::vector<RecognizedWord>& freely) {
    if (departure.kind == ScriptDeparture::Kind::dropped || beside.size() < 2) return {};
    const bool before = departure.kind == ScriptDeparture::Kind::added_before;
    const RecognizedWord& anchor = before ? beside.back() : beside.front();
    if (anchor.text != departure.words) return {};
    std::vector<std::string> added;
    for (auto w = beside.begin() + (before ? 0 : 1); w != beside.end() - (before ? 1 : 0); ++w) {
        if (w->confidence < SURE) return {};
        added.push_back(w->text);
    }
    std::vector<std::string> confirmed;
    for (const auto& w : freely) {
        const double middle = (w.start + w.end) / 2.0;
        if (before ? middle < anchor.start : middle > anchor.end) confirmed.push_back(w.text);
    }
    if (confirmed != added) return {};
    std::string said;
    for (const auto& w : added) said += (said.empty() ? "" : " ") + w;
    return said;
}

void name_added_words(std::vector<std::vector<ScriptDeparture>>& departures,
                      std::span<const float> samples, int rate, SpeechRecognizer& recognizer) {
    const auto log = get_logger("velnor-fenzo.subtitle");
    for (auto& block : departures)
        for (auto& d : block) {
            if (d.kind == ScriptDeparture::Kind::dropped || d.to <= d.from) continue;
            const bool before = d.kind == ScriptDeparture::Kind::added_before;
            const double from = before ? std::max(0.0, d.from - MARGIN) : d.from;
            const auto first = static_cast<size_t>(from * rate);
            const auto last = std::min(samples.size(), static_cast<size_t>(d.to * rate));
            if (last <= first) continue;
            const auto stretch = samples.subspan(first, last - first);
            const auto heard = recognizer.recognize_beside(stretch, d.words, before);
            const auto freely = recognizer.recognize_freely(stretch);
            d.said = named_addition(d, heard, freely);
            log->debug("Added speech beside '{}' heard as{} and freely as{}", d.words,
                       described(heard), described(freely));
        }
}

}  // namespace vf
