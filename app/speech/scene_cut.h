#pragma once
// Where a scene's subtitle starts: the cut between the words of one piece of the script
// and the next, placed at the pause that best fits both.
#include <vector>

#include "speech/recognizer.h"
#include "speech/recognizer_pauses.h"

namespace vf {

inline constexpr double EDGE_SLACK = 0.05;  // recognizer word edges are this rough
// Speech a narrator adds before a scene's words is an opener ("Well,", "Evet,"): longer
// unexplained speech after a cut means the cut is too early, and the speech belongs to
// the end of the scene before. An opener takes this long at a typical pace, and less
// from a faster narrator.
inline constexpr double OPENER_ALLOWANCE = 0.5;

// What is known about the stretch between a piece's first heard word and the last heard
// word before it.
struct LeadIn {
    double heard_before = 0.0;         // end of the last heard word before the piece
    double heard_start = 0.0;          // start of the piece's first heard word
    double tail_need = 0.0;            // reading time of the earlier script words not heard
    double lead_need = 0.0;            // reading time of the piece's own words before it not heard
    double opener = OPENER_ALLOWANCE;  // speech an opener may take at the narrator's pace
    double comma_pause = 0.0;          // pauses shorter than this are a comma's
};

// Where the piece starts (see the rule in the source).
double piece_start(const LeadIn& in, const std::vector<TimeSpan>& pauses,
                   const std::vector<RecognizedWord>& words);

// Where speech resumes when t lies inside a pause that ends soon after; else t. A cut
// inside silence would show the next image before anything is said.
double out_of_pause(double t, const std::vector<TimeSpan>& pauses);

}  // namespace vf
