#include "speech/scene_cut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vf {
namespace {

constexpr double ONSET_REACH = 1.0;  // farthest a cut moves forward to where speech resumes
// Pauses up to this long still tell a break from a comma's pause; longer ones (dramatic
// stops) tell nothing more.
constexpr double SURE_BREAK = 0.4;
// Script words missing before a piece's first heard word are as often dropped as
// misheard, so a cut that leaves them no time costs only half.
constexpr double DROPPED_LEAD_WEIGHT = 0.5;

}  // namespace

double out_of_pause(double t, const std::vector<TimeSpan>& pauses) {
    for (const auto& p : pauses)
        if (p.start < t && t < p.end && p.end - t <= ONSET_REACH) return p.end;
    return t;
}

// A piece starts where speech resumes after the pause that parts it from the words
// before. The words decide first: only words heard as themselves are placed (see
// time_script_words), and of those a lone one at a piece's edge does not hold a cut
// (cut_anchors), so the cut falls between the last anchor of the pieces before and the
// piece's first one, and whatever was said between them is an addition or a
// mishearing on one side or the other. The signal then decides where: each pause in
// that stretch is a candidate, scored by
//   - its length, up to SURE_BREAK (a comma's pause is shorter than a break, a dramatic
//     stop no surer than a break);
//   - minus the time it leaves too short for earlier script words not heard;
//   - minus half the time it leaves too short for the piece's own first words not heard
//     (they are as often dropped as misheard);
//   - minus the speech it leaves before the piece's first heard word beyond what its
//     unheard first words and a short opener ("Well,", "Evet,") need: a longer stretch
//     is words added at the end of the piece before ("..., or so he said").
// The best wins, the latest on a tie. Pauses shorter than the narrator's own scene
// breaks are a comma's ("Evet, o gece...", "..., just sitting there") and compete only
// when no pause of a break's length lies in the stretch: they are where a narrator adds
// words, and so where the words fit best by mistake. Without any pause the cut goes to
// the word boundary nearest the reading-time estimate, never into a word.
double piece_start(const LeadIn& in, const std::vector<TimeSpan>& pauses,
                   const std::vector<RecognizedWord>& words) {
    std::optional<double> best;
    double best_score = -std::numeric_limits<double>::infinity();
    const auto weigh = [&](bool commas) {
        for (const auto& p : pauses) {
            if (p.end < in.heard_before || p.start > in.heard_start + EDGE_SLACK ||
                p.end > in.heard_start + ONSET_REACH || (p.length() < in.comma_pause) != commas)
                continue;
            const double too_early =
                std::max(0.0, in.heard_before + in.tail_need - EDGE_SLACK - p.start);
            const double too_late =
                std::max(0.0, p.end - EDGE_SLACK - (in.heard_start - in.lead_need));
            const double extra_lead = std::max(
                0.0, speech_between(pauses, p.end, in.heard_start) - in.lead_need - in.opener);
            const double score = std::min(p.length(), SURE_BREAK) - too_early -
                                 DROPPED_LEAD_WEIGHT * too_late - extra_lead;
            if (score >= best_score) {
                best_score = score;
                best = p.end;
            }
        }
    };
    weigh(false);
    if (!best) weigh(true);
    if (best) return *best;

    const double guess = std::max(in.heard_before, in.heard_start - in.lead_need);
    double cut = std::fabs(in.heard_before - guess) < std::fabs(in.heard_start - guess)
                     ? in.heard_before
                     : in.heard_start;
    for (const auto& w : words)
        for (const double edge : {w.start, w.end})
            if (edge >= in.heard_before && edge <= in.heard_start &&
                std::fabs(edge - guess) < std::fabs(cut - guess))
                cut = edge;
    return out_of_pause(cut, pauses);
}

}  // namespace vf
