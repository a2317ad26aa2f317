#include "speech/recognizer_pauses.h"

#include <algorithm>
#include <cmath>

namespace vf {
namespace {

constexpr double FRAME_SECONDS = 0.01;
constexpr double FLOOR_DB = -100.0;

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return FLOOR_DB;
    const size_t k =
        std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k];
}

}  // namespace

std::vector<TimeSpan> find_pauses(std::span<const float> samples, int rate, double min_length) {
    const size_t frame = static_cast<size_t>(std::lround(rate * FRAME_SECONDS));
    const size_t frames = frame ? samples.size() / frame : 0;
    std::vector<double> level(frames);
    for (size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (size_t i = f * frame; i < (f + 1) * frame; ++i) sum += double(samples[i]) * samples[i];
        level[f] = std::max(FLOOR_DB, 10.0 * std::log10(sum / static_cast<double>(frame) + 1e-12));
    }
    const double floor = percentile(level, 0.10);
    const double loud = percentile(level, 0.95);
    // Quiet enough to be a pause: a quarter of the way from the floor to loud speech,
    // and at least 6 dB above the floor so that noise does not break a pause up.
    const double threshold = floor + std::max(6.0, 0.25 * (loud - floor));

    std::vector<TimeSpan> pauses;
    size_t run_start = 0;
    bool in_run = false;
    for (size_t f = 0; f <= frames; ++f) {
        const bool quiet = f < frames && level[f] < threshold;
        if (quiet && !in_run) {
            in_run = true;
            run_start = f;
        } else if (!quiet && in_run) {
            in_run = false;
            const TimeSpan span{run_start * FRAME_SECONDS, f * FRAME_SECONDS};
            if (span.length() >= min_length - 1e-9) pauses.push_back(span);
        }
    }
    return pauses;
}

std::vector<TimeSpan> plan_utterances(const std::vector<TimeSpan>& pauses, double duration,
                                      double max_length) {
    // Speech between pauses.
    std::vector<TimeSpan> speech;
    double from = 0.0;
    for (const auto& p : pauses) {
        if (p.start > from) speech.push_back({from, p.start});
        from = std::max(from, p.end);
    }
    if (duration > from) speech.push_back({from, duration});

    // Stretches parted by a short pause (inside a phrase) join up to half the maximum;
    // a clear pause, usually a sentence or clause boundary, starts a new utterance. A
    // stretch with no pause in it is cut hard at the maximum.
    const double target = max_length / 2.0;
    constexpr double LONG_SILENCE = 0.25;
    std::vector<TimeSpan> groups;
    for (const auto& s : speech) {
        if (!groups.empty() && s.end - groups.back().start <= target &&
            s.start - groups.back().end < LONG_SILENCE) {
            groups.back().end = s.end;
            continue;
        }
        for (double a = s.start; a < s.end; a += max_length)
            groups.push_back({a, std::min(s.end, a + max_length)});
    }
    // Each utterance keeps up to 0.2 s of the silence around it, never past the middle
    // of the pause it shares with a neighbour.
    std::vector<TimeSpan> out;
    for (size_t i = 0; i < groups.size(); ++i) {
        const double before =
            i == 0 ? groups[i].start : (groups[i].start - groups[i - 1].end) / 2.0;
        const double after = i + 1 == groups.size() ? duration - groups[i].end
                                                    : (groups[i + 1].start - groups[i].end) / 2.0;
        out.push_back(
            {groups[i].start - std::min(0.2, before), groups[i].end + std::min(0.2, after)});
    }
    return out;
}

double speech_between(const std::vector<TimeSpan>& pauses, double from, double to) {
    double quiet = 0.0;
    for (const auto& p : pauses)
        quiet += std::max(0.0, std::min(p.end, to) - std::max(p.start, from));
    return std::max(0.0, to - from - quiet);
}

double snap_to_onset(double t, const std::vector<TimeSpan>& pauses, double tolerance) {
    double best = t;
    double best_distance = tolerance;
    for (const auto& p : pauses) {
        const double d = std::fabs(p.end - t);
        if (d <= best_distance) {
            best = p.end;
            best_distance = d;
        }
    }
    return best;
}

double snap_to_offset(double t, const std::vector<TimeSpan>& pauses, double tolerance) {
    double best = t;
    double best_distance = tolerance;
    for (const auto& p : pauses) {
        const double d = std::fabs(p.start - t);
        if (d <= best_distance) {
            best = p.start;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace vf
