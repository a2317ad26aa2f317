#include "speech/narration_departures.h"

#include <algorithm>
#include <optional>

namespace vf {
namespace {

// Unexplained speech this long between two placed words is words of the narrator's own.
constexpr double ADDED_SPEECH = 0.3;
// Script words given less than this share of their reading time were not said.
constexpr double DROPPED_SHARE = 0.35;
constexpr double SECONDS_PER_LETTER = 0.065;

double speech_in(const std::vector<TimeSpan>& pauses, double from, double to) {
    double quiet = 0.0;
    for (const auto& p : pauses)
        quiet += std::max(0.0, std::min(p.end, to) - std::max(p.start, from));
    return std::max(0.0, to - from - quiet);
}

std::string joined(const ScriptText& script, size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to; ++k) out += (out.empty() ? "" : " ") + script.words[k];
    return out;
}

double reading_time(const ScriptText& script, size_t from, size_t to) {
    double letters = 0.0;
    for (size_t k = from; k < to; ++k) letters += static_cast<double>(script.words[k].size()) + 1.0;
    return SECONDS_PER_LETTER * letters;
}

// The piece whose text a segment carries, searching on from `from`.
std::optional<size_t> piece_of(const ScriptText& script, const TimedText& segment, size_t from) {
    for (size_t p = from; p < script.pieces.size(); ++p)
        if (script.pieces[p].text == segment.text) return p;
    return std::nullopt;
}

}  // namespace

// Only words heard as themselves are placed. Between two placed words of a segment (or
// a segment's edge and its first or last placed word) lie the script words not heard
// and some speech: no script word but enough speech means words were added there;
// script words with almost no speech for them were dropped. Script words with about
// their reading time of speech were said and misheard, and are no departure.
std::vector<std::vector<ScriptDeparture>> narration_departures(
    const ScriptText& script, const std::vector<RecognizedWord>& words,
    const std::vector<TimeSpan>& pauses, const std::vector<long>& match,
    const std::vector<TimedText>& segments) {
    std::vector<std::vector<ScriptDeparture>> out(segments.size());
    size_t next_piece = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const auto piece = piece_of(script, segments[s], next_piece);
        if (!piece) continue;
        next_piece = *piece + 1;
        const WordRange range = script.pieces[*piece].words;
        std::vector<size_t> placed;
        for (size_t k = range.first; k < range.first + range.count; ++k)
            if (match[k] != NO_MATCH &&
                words[static_cast<size_t>(match[k])].text == script.words[k])
                placed.push_back(k);
        if (placed.empty()) continue;
        auto& found = out[s];
        const auto check_gap = [&](size_t from_word, size_t to_word, double from, double to,
                                   ScriptDeparture::Kind added, const std::string& anchor) {
            const double speech = speech_in(pauses, from, to);
            if (from_word == to_word) {
                if (speech >= ADDED_SPEECH) found.push_back({added, anchor});
            } else if (speech < DROPPED_SHARE * reading_time(script, from_word, to_word)) {
                found.push_back(
                    {ScriptDeparture::Kind::dropped, joined(script, from_word, to_word)});
            }
        };
        const auto time_of = [&](size_t k) { return words[static_cast<size_t>(match[k])]; };
        check_gap(range.first, placed.front(), segments[s].start, time_of(placed.front()).start,
                  ScriptDeparture::Kind::added_before, script.words[placed.front()]);
        for (size_t i = 1; i < placed.size(); ++i)
            check_gap(placed[i - 1] + 1, placed[i], time_of(placed[i - 1]).end,
                      time_of(placed[i]).start, ScriptDeparture::Kind::added_after,
                      script.words[placed[i - 1]]);
        // Words added after a piece's last word lie past its end, before the next piece.
        const double after =
            s + 1 < segments.size()
                ? segments[s + 1].start
                : std::max(segments[s].end, words.empty() ? 0.0 : words.back().end);
        check_gap(placed.back() + 1, range.first + range.count, time_of(placed.back()).end, after,
                  ScriptDeparture::Kind::added_after, script.words[placed.back()]);
    }
    return out;
}

}  // namespace vf
