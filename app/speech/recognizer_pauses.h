#pragma once
// Pauses in speech, found from the signal's short-time energy: where the transcriber cuts
// the audio into utterances and where subtitle edges snap to.
#include <span>
#include <vector>

namespace vf {

struct TimeSpan {
    double start = 0.0;
    double end = 0.0;
    double length() const { return end - start; }
};

// Stretches of at least min_length seconds whose 10 ms frames stay well below the
// speech level (relative to the recording's own noise floor and loudness).
std::vector<TimeSpan> find_pauses(std::span<const float> samples, int rate, double min_length);

// Cuts the audio into utterances at pauses: each utterance runs from the middle of one
// pause to the middle of the next usable one and lasts at most max_length seconds
// where a pause allows; long silences are left out. Spans cover the speech in order.
std::vector<TimeSpan> plan_utterances(const std::vector<TimeSpan>& pauses, double duration,
                                      double max_length);

// Seconds of speech (time outside the pauses) in [from, to].
double speech_between(const std::vector<TimeSpan>& pauses, double from, double to);

// The speech onset (end of a pause) nearest to t within tolerance, else t.
double snap_to_onset(double t, const std::vector<TimeSpan>& pauses, double tolerance);
// The speech offset (start of a pause) nearest to t within tolerance, else t.
double snap_to_offset(double t, const std::vector<TimeSpan>& pauses, double tolerance);

}  // namespace vf
