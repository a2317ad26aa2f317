#include "timeline/timeline_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vf {

namespace {

constexpr double OFFSET_CHANGE_EPS = 1e-9;

// Peak index under a time. The small bias keeps times that are whole multiples of the
// peak spacing (column 2 at 50 px/s is 0.04 s = peak 4) from truncating one peak low
// through the rounding of the division.
std::ptrdiff_t peak_index(double seconds, int peaks_per_second) {
    const double index = seconds * peaks_per_second + 1e-9;
    return index <= 0.0 ? 0 : static_cast<std::ptrdiff_t>(index);
}

// Four running maxima let the processor overlap the comparisons of a long range.
float range_max(const float* first, const float* last) {
    float m0 = *first, m1 = *first, m2 = *first, m3 = *first;
    const float* p = first;
    for (; last - p >= 4; p += 4) {
        m0 = std::max(m0, p[0]);
        m1 = std::max(m1, p[1]);
        m2 = std::max(m2, p[2]);
        m3 = std::max(m3, p[3]);
    }
    for (; p < last; ++p) m0 = std::max(m0, *p);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

}  // namespace

double clamp_pps(double pps) {
    if (!(pps >= MIN_PPS)) return MIN_PPS;  // NaN lands here too
    return std::min(pps, MAX_PPS);
}

double max_scroll_offset(double duration, double visible) {
    return std::max(0.0, duration - visible * 0.5);
}

double ruler_step(double pps) {
    for (double step : RULER_STEPS)
        if (step * pps >= MIN_RULER_LABEL_PX) return step;
    return RULER_STEPS.back();
}

double wheel_zoom_factor(double angle_delta) {
    return std::pow(WHEEL_ZOOM_PER_NOTCH, angle_delta / 120.0);
}

// Column i starts at peak lo(i). A column takes the largest peak up to the next column's
// first peak; where several columns fall on one peak they repeat it. The last column
// that still has audio takes the peaks up to its right edge. Columns past the audio's end
// stay 0.
void waveform_columns(const std::vector<float>& peaks, int peaks_per_second, double offset,
                      double pps, int count, std::vector<float>& columns) {
    columns.assign(static_cast<std::size_t>(std::max(0, count)), 0.0f);
    const auto n = static_cast<std::ptrdiff_t>(peaks.size());
    if (n == 0 || count <= 0 || !(pps > 0.0) || peaks_per_second <= 0) return;
    auto lo = [&](int column) { return peak_index(offset + column / pps, peaks_per_second); };
    std::ptrdiff_t here = lo(0);
    for (int i = 0; i < count && here < n; ++i) {
        const std::ptrdiff_t next = lo(i + 1);
        const bool last_with_audio = i + 1 == count || next >= n;
        std::ptrdiff_t stop;  // exclusive
        if (last_with_audio)
            stop = std::min(n, std::max(here + 1, next + 1));
        else
            stop = std::max(here + 1, next);
        columns[static_cast<std::size_t>(i)] = range_max(peaks.data() + here, peaks.data() + stop);
        here = next;
    }
}

std::vector<float> waveform_columns(const std::vector<float>& peaks, int peaks_per_second,
                                    double offset, double pps, int count) {
    std::vector<float> columns;
    waveform_columns(peaks, peaks_per_second, offset, pps, count, columns);
    return columns;
}

double TimelineScale::visible_seconds() const {
    return std::max(0.001, (width_ - LABEL_W) / pps_);
}

double TimelineScale::fit_pps() const {
    return clamp_pps(std::max(1, width_ - LABEL_W) / std::max(0.000001, duration_));
}

bool TimelineScale::set_offset(double seconds) {
    const double clamped = std::clamp(seconds, 0.0, max_offset());
    if (!(std::abs(clamped - offset_) > OFFSET_CHANGE_EPS)) return false;
    offset_ = clamped;
    return true;
}

bool TimelineScale::set_duration(double seconds) {
    duration_ = std::max(1.0, seconds);
    return set_offset(offset_);
}

bool TimelineScale::set_zoom(double pps) {
    return set_zoom(pps, LABEL_W + (width_ - LABEL_W) / 2.0);
}

bool TimelineScale::set_zoom(double pps, double anchor_x) {
    const double clamped = clamp_pps(pps);
    if (std::abs(clamped - pps_) < OFFSET_CHANGE_EPS) return false;
    const double anchored = x_to_time(anchor_x);
    pps_ = clamped;
    set_offset(anchored - (anchor_x - LABEL_W) / pps_);
    return true;
}

bool TimelineScale::follow(double playhead) {
    const double visible = visible_seconds();
    if (playhead > offset_ + 0.97 * visible || playhead < offset_)
        return set_offset(playhead - 0.1 * visible);
    return false;
}

}  // namespace vf
