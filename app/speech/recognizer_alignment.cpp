#include "speech/recognizer_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "speech/scene_cut.h"

namespace vf {
namespace {

constexpr size_t WINDOW = 1500;            // recognized words per alignment window
constexpr size_t COMMIT = WINDOW * 3 / 4;  // of which this many are kept before moving on
constexpr double SNAP_TOLERANCE = 0.3;     // seconds an edge may move to a speech boundary
constexpr double PAUSE_BREAK = 0.35;       // silence between words that starts a new subtitle
constexpr double MIN_SECONDS_PER_WORD = 0.12;
constexpr double SECONDS_PER_LETTER = 0.065;  // reading time of a missed word, per letter
// A narrator's own pace, measured on the words heard as written, is trusted from this many
// words on and within these bounds (recognizer word edges are rough).
constexpr size_t PACE_SAMPLE = 12;
constexpr double FASTEST_PACE = 0.045;
constexpr double SLOWEST_PACE = 0.09;
constexpr double EDGE_REACH = 1.5;  // farthest a piece end moves to a pause
// A pause this long is a clear break between two pieces; a longer one (a dramatic stop)
// is no clearer, so among clear breaks the one nearest the new piece's words wins.
constexpr double CLEAR_BREAK = 0.25;
// A pause shorter than this share of the narrator's shortest sure scene break is a
// comma's pause.
constexpr double COMMA_SHARE = 0.7;

enum Step : std::uint8_t { DIAGONAL, INSERT, DELETE };

// A heard word equal to its script word earns as much as two edits cost: without the
// reward, skipping the free script tail and calling the last heard words insertions
// would cost less than reaching them across a few missed words.
constexpr int MATCH = -2;
constexpr int EDIT = 1;
// A script sentence that starts where the speech resumes after a pause earns a little
// more: in stories that repeat their phrases, this keeps sentences from sliding onto
// the neighbouring sentence's words.
constexpr int BOUNDARY = -1;
constexpr double BOUNDARY_PAUSE = 0.25;  // seconds of silence before a heard word
constexpr double PAUSE_SLACK = 0.1;

// Aligns recognized[r0, r1) with script[s0, s1); leading script words are free to skip
// only when free_lead. Returns pairs (recognized index, script index) in order.
std::vector<std::pair<size_t, size_t>> align_window(const std::vector<std::string>& script,
                                                    size_t s0, size_t s1,
                                                    const std::vector<std::string>& heard,
                                                    size_t r0, size_t r1, bool free_lead,
                                                    const BoundaryHints& hints) {
    const bool use_hints =
        hints.script_starts.size() == script.size() && hints.heard_starts.size() == heard.size();
    const size_t rows = r1 - r0 + 1;
    const size_t cols = s1 - s0 + 1;
    std::vector<std::uint8_t> step(rows * cols);
    std::vector<int> prev(cols), cur(cols);
    for (size_t j = 0; j < cols; ++j) {
        prev[j] = free_lead ? 0 : static_cast<int>(j) * EDIT;
        step[j] = DELETE;
    }
    for (size_t i = 1; i < rows; ++i) {
        cur[0] = static_cast<int>(i) * EDIT;
        step[i * cols] = INSERT;
        const std::string& h = heard[r0 + i - 1];
        const bool heard_start = use_hints && hints.heard_starts[r0 + i - 1];
        for (size_t j = 1; j < cols; ++j) {
            int diagonal = prev[j - 1] + (h == script[s0 + j - 1] ? MATCH : EDIT);
            if (heard_start && hints.script_starts[s0 + j - 1]) diagonal += BOUNDARY;
            const int insert = prev[j] + EDIT;
            const int remove = cur[j - 1] + EDIT;
            if (diagonal <= insert && diagonal <= remove) {
                cur[j] = diagonal;
                step[i * cols + j] = DIAGONAL;
            } else if (insert <= remove) {
                cur[j] = insert;
                step[i * cols + j] = INSERT;
            } else {
                cur[j] = remove;
                step[i * cols + j] = DELETE;
            }
        }
        std::swap(prev, cur);
    }
    // Script words after the last heard one are free to skip.
    size_t j = static_cast<size_t>(std::min_element(prev.begin(), prev.end()) - prev.begin());
    size_t i = rows - 1;
    std::vector<std::pair<size_t, size_t>> pairs;
    while (i > 0 && j > 0) {
        switch (step[i * cols + j]) {
            case DIAGONAL:
                pairs.push_back({r0 + i - 1, s0 + j - 1});
                --i;
                --j;
                break;
            case INSERT:
                --i;
                break;
            case DELETE:
                --j;
                break;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

struct WordTime {
    double start = 0.0;
    double end = 0.0;
    bool heard = false;  // aligned with a recognized word
    bool timed = false;
};

// Times for every script word: heard words carry their own, the rest share the time
// between heard neighbours in proportion to their length.
std::vector<WordTime> time_script_words(const ScriptText& script,
                                        const std::vector<RecognizedWord>& words,
                                        const std::vector<long>& match) {
    // Only a word heard as itself places its script word: one heard in its place may as
    // well be a word the narrator added next to a word they dropped.
    std::vector<WordTime> times(script.words.size());
    for (size_t k = 0; k < times.size(); ++k) {
        if (match[k] == NO_MATCH) continue;
        const auto& w = words[static_cast<size_t>(match[k])];
        if (w.text == script.words[k]) times[k] = {w.start, w.end, true, true};
    }
    std::optional<size_t> last_heard;
    for (size_t k = 0; k <= times.size(); ++k) {
        if (k < times.size() && !times[k].heard) continue;
        if (last_heard && k < times.size() && k > *last_heard + 1) {
            const double from = times[*last_heard].end;
            const double to = std::max(from, times[k].start);
            double letters = 0.0;
            for (size_t m = *last_heard + 1; m < k; ++m)
                letters += static_cast<double>(script.words[m].size());
            double t = from;
            for (size_t m = *last_heard + 1; m < k; ++m) {
                const double share =
                    (to - from) * static_cast<double>(script.words[m].size()) / letters;
                times[m] = {t, t + share, false, true};
                t += share;
            }
        }
        if (k < times.size()) last_heard = k;
    }
    return times;
}

}  // namespace

double seconds_per_letter(const ScriptText& script, const std::vector<RecognizedWord>& words,
                          const std::vector<long>& match) {
    double seconds = 0.0;
    double count = 0.0;
    size_t heard = 0;
    for (size_t k = 0; k < script.words.size(); ++k) {
        if (match[k] == NO_MATCH) continue;
        const auto& w = words[static_cast<size_t>(match[k])];
        if (w.text != script.words[k]) continue;
        seconds += w.end - w.start;
        count += static_cast<double>(script.words[k].size()) + 1.0;
        ++heard;
    }
    if (heard < PACE_SAMPLE) return SECONDS_PER_LETTER;
    return std::clamp(seconds / count, FASTEST_PACE, SLOWEST_PACE);
}

namespace {

// The pause edge (an onset, where a pause ends, or an offset, where one starts) nearest
// to t within [low, high]; t itself when there is none.
double nearest_edge(const std::vector<TimeSpan>& pauses, bool onset, double t, double low,
                    double high) {
    double best = t;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const auto& p : pauses) {
        const double edge = onset ? p.end : p.start;
        if (edge < low || edge > high) continue;
        if (const double d = std::fabs(edge - t); d < best_distance) {
            best = edge;
            best_distance = d;
        }
    }
    return best;
}

// The narrator's shortest sure scene break: the longest pause between a piece's last word
// and the next piece's first, both heard as written, smallest over such pairs; 0 when
// there is none.
double shortest_sure_break(const ScriptText& script, const std::vector<WordTime>& times,
                           const std::vector<TimeSpan>& pauses) {
    std::optional<double> shortest;
    for (size_t i = 1; i < script.pieces.size(); ++i) {
        const size_t first = script.pieces[i].words.first;
        if (first == 0 || !times[first - 1].heard || !times[first].heard) continue;
        double longest = 0.0;
        for (const auto& p : pauses)
            if (p.start >= times[first - 1].end - EDGE_SLACK &&
                p.end <= times[first].start + EDGE_SLACK)
                longest = std::max(longest, p.length());
        if (longest > 0.0) shortest = std::min(shortest.value_or(longest), longest);
    }
    return shortest.value_or(0.0);
}

// Which heard words place a cut between pieces. A piece's words heard as written next to
// each other (a run) place it; a lone one at a piece's edge, beyond its runs, is as likely
// a like-sounding word of an addition or of the other piece ("the" for "So" after a
// break), and counts as not heard, unless the piece has no run at all.
std::vector<bool> cut_anchors(const ScriptText& script, const std::vector<WordTime>& times,
                              const std::vector<long>& match) {
    const auto in_run = [&](size_t k) {
        const auto next_to = [&](size_t a, size_t b) {
            return times[a].heard && times[b].heard && match[a] + 1 == match[b];
        };
        return (k > 0 && next_to(k - 1, k)) || (k + 1 < times.size() && next_to(k, k + 1));
    };
    std::vector<bool> anchors(times.size());
    for (size_t k = 0; k < times.size(); ++k) anchors[k] = times[k].heard;
    for (const auto& piece : script.pieces) {
        const size_t first = piece.words.first;
        const size_t last = first + piece.words.count;
        std::optional<size_t> first_run, last_run;
        for (size_t k = first; k < last; ++k)
            if (in_run(k)) {
                if (!first_run) first_run = k;
                last_run = k;
            }
        if (!first_run) continue;
        for (size_t k = first; k < last; ++k)
            if (k < *first_run || k > *last_run) anchors[k] = false;
    }
    return anchors;
}

// Keeps subtitles in time order and apart; empty ones are dropped.
std::vector<TimedText> in_order(std::vector<TimedText> segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TimedText& a, const TimedText& b) { return a.start < b.start; });
    for (size_t i = 1; i < segments.size(); ++i)
        if (segments[i].start < segments[i - 1].end)
            segments[i - 1].end = std::max(segments[i - 1].start, segments[i].start);
    std::vector<TimedText> out;
    for (auto& s : segments)
        if (s.end > s.start) out.push_back(std::move(s));
    return out;
}

}  // namespace

std::vector<long> align_words(const std::vector<std::string>& script,
                              const std::vector<std::string>& recognized,
                              const BoundaryHints& hints) {
    std::vector<long> match(script.size(), NO_MATCH);
    size_t r0 = 0;
    size_t s0 = 0;
    while (r0 < recognized.size() && s0 < script.size()) {
        const size_t r1 = std::min(recognized.size(), r0 + WINDOW);
        const size_t s1 = std::min(script.size(), s0 + 2 * WINDOW + 200);
        const bool last = r1 == recognized.size();
        const auto pairs = align_window(script, s0, s1, recognized, r0, r1, r0 == 0, hints);
        const size_t keep_until = last ? r1 : r0 + COMMIT;
        size_t next_s = s0;
        for (const auto& [r, s] : pairs) {
            if (r >= keep_until) break;
            match[s] = static_cast<long>(r);
            next_s = s + 1;
        }
        if (last) break;
        r0 = keep_until;
        s0 = next_s;
    }
    return match;
}

std::vector<long> align_narration(const ScriptText& script,
                                  const std::vector<RecognizedWord>& words,
                                  const std::vector<TimeSpan>& pauses) {
    std::vector<std::string> heard;
    heard.reserve(words.size());
    for (const auto& w : words) heard.push_back(w.text);
    BoundaryHints hints;
    hints.script_starts.assign(script.words.size(), false);
    for (const auto& sentence : script.sentences) hints.script_starts[sentence.first] = true;
    hints.heard_starts.assign(words.size(), false);
    // A heard word follows a pause when the middle of a long enough pause lies between
    // it and the word before (recognizer word edges stray a little into silence).
    size_t p = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const double from = (i == 0 ? 0.0 : words[i - 1].end) - PAUSE_SLACK;
        const double to = words[i].start + PAUSE_SLACK;
        while (p < pauses.size() && (pauses[p].start + pauses[p].end) / 2.0 < from) ++p;
        for (size_t q = p; q < pauses.size() && (pauses[q].start + pauses[q].end) / 2.0 <= to; ++q)
            if (pauses[q].length() >= BOUNDARY_PAUSE) hints.heard_starts[i] = true;
        if (i == 0) hints.heard_starts[i] = true;
    }
    return align_words(script.words, heard, hints);
}

std::vector<TimedText> script_segments(const ScriptText& script,
                                       const std::vector<RecognizedWord>& words,
                                       const std::vector<TimeSpan>& pauses) {
    return script_segments(script, words, pauses, align_narration(script, words, pauses));
}

std::vector<TimedText> script_segments(const ScriptText& script,
                                       const std::vector<RecognizedWord>& words,
                                       const std::vector<TimeSpan>& pauses,
                                       const std::vector<long>& match) {
    const auto times = time_script_words(script, words, match);
    const double pace = seconds_per_letter(script, words, match);
    const double comma_pause = COMMA_SHARE * shortest_sure_break(script, times, pauses);
    // The recording's start parts the first piece from nothing, like the longest pause;
    // otherwise a short stop inside the first words could pass for it.
    std::vector<TimeSpan> breaks = pauses;
    if (breaks.empty() || breaks.front().start > 0.0)
        breaks.insert(breaks.begin(), TimeSpan{-CLEAR_BREAK, 0.0});
    const auto anchors = cut_anchors(script, times, match);
    // End of the last anchor before each script word, start of the next heard word after.
    std::vector<double> heard_before(times.size() + 1, 0.0);
    for (size_t k = 0; k < times.size(); ++k)
        heard_before[k + 1] = anchors[k] ? times[k].end : heard_before[k];
    std::vector<double> heard_after(times.size() + 1, std::numeric_limits<double>::infinity());
    for (size_t k = times.size(); k-- > 0;)
        heard_after[k] = times[k].heard ? times[k].start : heard_after[k + 1];

    // Index of the last anchor before each script word.
    std::vector<std::optional<size_t>> last_heard_before(times.size() + 1);
    for (size_t k = 0; k < times.size(); ++k)
        last_heard_before[k + 1] = anchors[k] ? std::optional<size_t>(k) : last_heard_before[k];

    std::vector<TimedText> segments;
    for (const auto& piece : script.pieces) {
        const size_t first = piece.words.first;
        const size_t last = first + piece.words.count;  // exclusive
        std::optional<size_t> first_heard, last_heard, first_anchor;
        for (size_t k = first; k < last; ++k) {
            if (anchors[k] && !first_anchor) first_anchor = k;
            if (times[k].heard) {
                if (!first_heard) first_heard = k;
                last_heard = k;
            }
        }
        if (!first_heard) {
            // Nothing heard: the share of time between the neighbours, if it is long
            // enough to have held the words.
            if (!times[first].timed || !times[last - 1].timed) continue;
            const double start = times[first].start;
            const double end = times[last - 1].end;
            if (end - start < MIN_SECONDS_PER_WORD * static_cast<double>(piece.words.count))
                continue;
            segments.push_back({out_of_pause(snap_to_onset(start, pauses, SNAP_TOLERANCE), pauses),
                                snap_to_offset(end, pauses, SNAP_TOLERANCE), piece.text});
            continue;
        }
        LeadIn lead_in;
        lead_in.heard_before = heard_before[first];
        lead_in.heard_start = times[*first_anchor].start;
        const size_t tail_from = last_heard_before[first] ? *last_heard_before[first] + 1 : 0;
        lead_in.tail_need = pace * reading_length(script, tail_from, first);
        lead_in.lead_need = pace * reading_length(script, first, *first_anchor);
        lead_in.comma_pause = comma_pause;
        lead_in.opener = OPENER_ALLOWANCE * std::min(1.0, pace / SECONDS_PER_LETTER);
        const double start = piece_start(lead_in, breaks, words);

        // Words missed at the end are given a typical reading time, and the end moves to
        // the speech offset nearest that estimate, never past a neighbour's heard word.
        const double heard_end = times[*last_heard].end;
        const double end_guess = std::min(
            heard_after[last], heard_end + pace * reading_length(script, *last_heard + 1, last));
        const double end = nearest_edge(
            pauses, false, end_guess, std::max(heard_end - EDGE_SLACK, end_guess - SNAP_TOLERANCE),
            std::min(heard_after[last], end_guess + EDGE_REACH));
        segments.push_back({start, std::max(end, start), piece.text});
    }
    return in_order(std::move(segments));
}

std::vector<TimedText> word_segments(const std::vector<RecognizedWord>& words,
                                     const std::vector<TimeSpan>& pauses) {
    std::vector<TimedText> segments;
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        const bool fresh =
            segments.empty() || w.start - words[i - 1].end >= PAUSE_BREAK ||
            static_cast<int>(segments.back().text.size() + 1 + w.text.size()) > MAX_SUBTITLE_CHARS;
        if (fresh) {
            segments.push_back({w.start, w.end, w.text});
        } else {
            segments.back().end = w.end;
            segments.back().text += " " + w.text;
        }
    }
    for (auto& seg : segments) {
        const double start = snap_to_onset(seg.start, pauses, SNAP_TOLERANCE);
        const double end = snap_to_offset(seg.end, pauses, SNAP_TOLERANCE);
        if (end > start) {
            seg.start = start;
            seg.end = end;
        }
    }
    return in_order(std::move(segments));
}

}  // namespace vf
