#pragma once
// The timeline editor's geometry and its mapping between time and pixels: zoom in pixels
// per second, the scroll offset (the time at the left edge of the track area) and the
// visible span. Plain values, no widget, so every rule can be checked on its own.
#include <array>
#include <vector>

namespace vf {

inline constexpr int RULER_H = 26;
inline constexpr int IMAGE_TRACK_H = 64;
inline constexpr int SUBTITLE_TRACK_H = 26;
inline constexpr int AUDIO_TRACK_H = 54;
inline constexpr int TRACK_GAP = 3;
// Width of the track-label column; time starts right of it.
inline constexpr int LABEL_W = 86;
inline constexpr double MIN_PPS = 0.02;
inline constexpr double MAX_PPS = 3000.0;
// The shortest clip a resize or a moved cut may leave, seconds.
inline constexpr double MIN_CLIP_DURATION = 0.1;
inline constexpr int EDGE_GRAB_PX = 7;
inline constexpr int MAGNET_PX = 8;
inline constexpr double WHEEL_ZOOM_PER_NOTCH = 1.25;
inline constexpr double WHEEL_SCROLL_PX_PER_NOTCH = 240.0;
inline constexpr int MIN_RULER_LABEL_PX = 64;
inline constexpr std::array<double, 19> RULER_STEPS = {
    0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600, 7200, 14400};

// A horizontal band of the canvas: a track, from its top, so many pixels high.
struct TrackBand {
    int top;
    int height;
    constexpr int bottom() const { return top + height; }
    constexpr bool contains_y(double y) const { return y >= top && y <= top + height; }
};
inline constexpr TrackBand IMAGE_TRACK{RULER_H + TRACK_GAP, IMAGE_TRACK_H};
inline constexpr TrackBand SUBTITLE_TRACK{IMAGE_TRACK.bottom() + TRACK_GAP, SUBTITLE_TRACK_H};
inline constexpr TrackBand AUDIO_TRACK{SUBTITLE_TRACK.bottom() + TRACK_GAP, AUDIO_TRACK_H};
inline constexpr int TIMELINE_MIN_HEIGHT =
    RULER_H + IMAGE_TRACK_H + SUBTITLE_TRACK_H + AUDIO_TRACK_H + 4 * TRACK_GAP;

double clamp_pps(double pps);
// The largest offset: the end of the timeline may scroll up to the middle of the view.
double max_scroll_offset(double duration, double visible);
// The first ruler step at least MIN_RULER_LABEL_PX wide at this zoom.
double ruler_step(double pps);
// 120 units of angle delta are one wheel notch; trackpads send fractions of it.
double wheel_zoom_factor(double angle_delta);

// One peak value per pixel column, `count` columns from time `offset` (see the .cpp for
// how columns share or split peaks). Writes into `columns`, resized to count, so a caller
// can reuse its buffer.
void waveform_columns(const std::vector<float>& peaks, int peaks_per_second, double offset,
                      double pps, int count, std::vector<float>& columns);
std::vector<float> waveform_columns(const std::vector<float>& peaks, int peaks_per_second,
                                    double offset, double pps, int count);

// Zoom, scroll and size of the view. Every setter answers whether it changed something,
// so the widget knows when to emit and repaint.
class TimelineScale {
public:
    double pps() const { return pps_; }
    double offset() const { return offset_; }
    double duration() const { return duration_; }
    int width() const { return width_; }

    void set_width(int width) { width_ = width; }
    double visible_seconds() const;
    double time_to_x(double seconds) const { return LABEL_W + (seconds - offset_) * pps_; }
    double x_to_time(double x) const { return offset_ + (x - LABEL_W) / pps_; }
    double max_offset() const { return max_scroll_offset(duration_, visible_seconds()); }
    double fit_pps() const;

    // Clamped to 0 .. max_offset().
    bool set_offset(double seconds);
    // Never below 1 s; the offset is clamped to the new range.
    bool set_duration(double seconds);
    // Keeps the time under the anchor x where it was (subject to the offset's clamping);
    // without an anchor, the middle of the track area.
    bool set_zoom(double pps);
    bool set_zoom(double pps, double anchor_x);
    // While playing: when the playhead runs past 97 % of the view or lies left of it, the
    // view jumps so that it stands at 10 % of the view.
    bool follow(double playhead);

private:
    double pps_ = 80.0;
    double offset_ = 0.0;
    double duration_ = 60.0;
    int width_ = 0;
};

}  // namespace vf
