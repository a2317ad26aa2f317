#include "speech/narration_departures.h"

#include <algorithm>
#include <optional>

namespace vf {
namespace {

// Unexplained speech this long between two placed words is words of the narrator's own.
constexpr double ADDED_SPEECH = 0.3;
// Inside a piece, between two words placed side by side, the recognizer's edges stray
// further: a long number read aloud ending on the sound of the next word ("altmış birde
// bir") leaves a word's length of speech between them. Only a phrase counts there.
constexpr double ADDED_INSIDE = 0.6;
// A scene's cut sits on the speech onset, and its first word heard as written starts
// within the recognizer's edge roughness of it; speech this long before that word is an
// opener of at least a syllable ("So", "Yani").
constexpr double ADDED_OPENER = 0.2;
// Speech after a piece's last placed word this much beyond the reading time of its
// script words not heard there is words added at the piece's end, the last script words
// misheard amid them. The margin is wide: unheard words are read at very different paces.
constexpr double ADDED_AT_END = 0.6;
// Script words given less than this share of their reading time, and no more speech
// than the roughness of the recognizer's word edges, were not said.
constexpr double DROPPED_SHARE = 0.35;
constexpr double EDGE_ROUGHNESS = 0.05;
// A placed word whose span holds this much speech beyond its reading time may hold
// unheard words beside it.
constexpr double STRETCHED_WORD = 0.1;
// A word heard mostly in a pause is the recognizer filling the quiet with what the
// script expects there.
constexpr double SPOKEN_SHARE = 0.5;

// Where speech stops before `to`: the start of a pause reaching it, else `to` itself.
double speech_end(const std::vector<TimeSpan>& pauses, double to) {
    for (const auto& p : pauses)
        if (p.start < to && p.end >= to - EDGE_ROUGHNESS) return p.start;
    return to;
}

std::string joined(const ScriptText& script, size_t from, size_t to) {
    std::string out;
    for (size_t k = from; k < to; ++k) out += (out.empty() ? "" : " ") + script.words[k];
    return out;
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
//
// A listed departure that was not made costs the user more than one missed, so added
// speech counts only between words the recognizer placed in runs of two or more: a lone
// placed word amid misheard ones is as likely a neighbour's sound given the script's
// spelling. And a word added before a scene's first word is often heard as that first
// word itself (a recognizer that knows only the script expects the sentence to start
// with it); speech right behind the first word is then taken for the real first word,
// and the addition for what came before it. After a piece's last placed word, speech far
// beyond the reading time of its unheard last words is words added at its end, the last
// words misheard amid them.
std::vector<std::vector<ScriptDeparture>> narration_departures(
    const ScriptText& script, const std::vector<RecognizedWord>& words,
    const std::vector<TimeSpan>& pauses, const std::vector<long>& match,
    const std::vector<TimedText>& segments, double duration) {
    std::vector<std::vector<ScriptDeparture>> out(segments.size());
    const double pace = seconds_per_letter(script, words, match);
    size_t next_piece = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const auto piece = piece_of(script, segments[s], next_piece);
        if (!piece) continue;
        next_piece = *piece + 1;
        const WordRange range = script.pieces[*piece].words;
        const size_t past_range = range.first + range.count;
        const auto heard_as_written = [&](size_t k) {
            if (k < range.first || k >= past_range || match[k] == NO_MATCH) return false;
            const RecognizedWord& w = words[static_cast<size_t>(match[k])];
            return w.text == script.words[k] &&
                   speech_between(pauses, w.start, w.end) >= SPOKEN_SHARE * (w.end - w.start);
        };
        std::vector<size_t> placed;
        for (size_t k = range.first; k < past_range; ++k)
            if (heard_as_written(k)) placed.push_back(k);
        if (placed.empty()) continue;
        // A placed word with a placed neighbour on the side away from the gap.
        const auto anchored_before = [&](size_t k) {
            return k > range.first && heard_as_written(k - 1);
        };
        const auto anchored_after = [&](size_t k) { return heard_as_written(k + 1); };
        auto& found = out[s];
        // Where the piece's speech ends: the next piece's start, or the recording's end.
        const double end = std::min(
            duration, s + 1 < segments.size()
                          ? segments[s + 1].start
                          : std::max(segments[s].end, words.empty() ? 0.0 : words.back().end));
        const double tail_end = speech_end(pauses, end);
        const auto time_of = [&](size_t k) { return words[static_cast<size_t>(match[k])]; };
        // Speech between two placed words beyond what the script words between them take.
        const auto unexplained = [&](size_t a, size_t b) {
            return speech_between(pauses, time_of(a).end, time_of(b).start) -
                   pace * reading_length(script, a + 1, b);
        };
        // Speech after placed word k up to `to` beyond what the script words after it to
        // the piece's end take.
        const auto unexplained_tail = [&](size_t k, double to) {
            return speech_between(pauses, time_of(k).end, to) -
                   pace * reading_length(script, k + 1, past_range);
        };
        // Speech in placed word k's own span beyond its reading time.
        const auto stretched = [&](size_t k) {
            const RecognizedWord& w = time_of(k);
            return speech_between(pauses, w.start, w.end) - pace * reading_length(script, k, k + 1);
        };
        // Words missing between two placed words were dropped only if neither of those
        // has unexplained speech on its far side (up to the next placed word, or the
        // piece's end) or in its own span: such speech is most
        // likely the missing words themselves, the recognizer having placed a
        // like-sounding neighbour on them ("the" stretched over "the end of the"). A
        // piece's last word is drawn out before the break, so its span tells nothing.
        const auto held_in_place = [&](size_t from_word, size_t to_word) {
            const bool inside = from_word > range.first && to_word < past_range;
            if (inside && stretched(from_word - 1) >= STRETCHED_WORD) return false;
            if (to_word < past_range && stretched(to_word) >= STRETCHED_WORD) return false;
            if (from_word > range.first) {
                const size_t left = from_word - 1;
                for (size_t k = left; k-- > range.first;)
                    if (heard_as_written(k)) {
                        if (unexplained(k, left) >= ADDED_SPEECH) return false;
                        break;
                    }
            }
            if (to_word >= past_range) return true;
            for (size_t k = to_word + 1; k < past_range; ++k)
                if (heard_as_written(k)) return unexplained(to_word, k) < ADDED_SPEECH;
            return unexplained_tail(to_word, tail_end) < ADDED_SPEECH;
        };
        // `enough` is the unexplained speech that makes words added there.
        const auto check_gap = [&](size_t from_word, size_t to_word, double from, double to,
                                   ScriptDeparture::Kind added, const std::string& anchor,
                                   double enough) {
            const double speech = speech_between(pauses, from, to);
            if (from_word == to_word) {
                if (speech < enough) return;
                if (added == ScriptDeparture::Kind::added_before)
                    found.push_back({added, anchor, {}, from, time_of(to_word).end});
                else
                    found.push_back({added, anchor, {}, time_of(from_word - 1).start, to});
            } else if (speech < std::min(EDGE_ROUGHNESS,
                                         DROPPED_SHARE * pace *
                                             reading_length(script, from_word, to_word)) &&
                       held_in_place(from_word, to_word)) {
                found.push_back(
                    {ScriptDeparture::Kind::dropped, joined(script, from_word, to_word)});
            }
        };
        const double start = segments[s].start;
        const size_t first = placed.front();
        if (first > range.first || anchored_after(first))
            check_gap(range.first, first, start, time_of(first).start,
                      ScriptDeparture::Kind::added_before, script.words[first], ADDED_OPENER);
        for (size_t i = 1; i < placed.size(); ++i) {
            const size_t before = placed[i - 1];
            const size_t after = placed[i];
            const double from = time_of(before).end;
            const double to = time_of(after).start;
            if (after == before + 1) {
                const bool opener = before == range.first;
                if (!(opener || anchored_before(before)) || !anchored_after(after)) continue;
                if (opener && speech_between(pauses, from, to) >= ADDED_SPEECH) {
                    found.push_back(
                        {ScriptDeparture::Kind::added_before, script.words[before], {}, start, to});
                    continue;
                }
            }
            check_gap(before + 1, after, from, to, ScriptDeparture::Kind::added_after,
                      script.words[before], ADDED_INSIDE);
        }
        // Words added after a piece's last word lie past its end, before the next piece.
        const size_t last = placed.back();
        if (last + 1 < past_range && anchored_before(last) &&
            unexplained_tail(last, tail_end) >= ADDED_AT_END)
            found.push_back({ScriptDeparture::Kind::added_after,
                             script.words[past_range - 1],
                             {},
                             time_of(last).end,
                             tail_end});
        else if (last + 1 < past_range || anchored_before(last))
            check_gap(last + 1, past_range, time_of(last).end, tail_end,
                      ScriptDeparture::Kind::added_after, script.words[last], ADDED_SPEECH);
    }
    return out;
}

}  // namespace vf
