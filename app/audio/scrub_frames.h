#pragma once
// Small frames of one video clip at even steps, decoded once on a background thread so
// that a user dragging across the clip sees a picture at once, even where the key frames
// are far apart and an exact frame takes a long decode. The exact frame (VideoReader)
// follows when the drag rests.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vf::av {

class ScrubFrames {
public:
    // Starts decoding at once. Frames are scaled to fit `box`; their step is the finest
    // (at least `finest_step` seconds) that keeps all of them within `byte_budget`.
    ScrubFrames(std::string path, QSize box, std::size_t byte_budget = std::size_t{32} << 20,
                double finest_step = 0.2);
    // Stops the decoding and waits for it (at most one frame's decode).
    ~ScrubFrames();
    ScrubFrames(const ScrubFrames&) = delete;
    ScrubFrames& operator=(const ScrubFrames&) = delete;

    // The stored frame at the last step at or before `seconds`: the picture on screen
    // then, or one up to a step earlier. Null while that part is not decoded yet.
    QImage frame_near(double seconds) const;
    // Seconds between stored frames; 0 until the clip is open.
    double step() const;
    std::size_t stored_frames() const;
    bool finished() const;
    // Why decoding stopped early ("no video stream", ...); absent otherwise.
    std::optional<std::string> failure() const;

private:
    void build(const std::stop_token& stop);
    void store(QImage frame);

    const std::string path_;
    const QSize box_;
    const std::size_t byte_budget_;
    const double finest_step_;
    mutable std::mutex mutex_;
    double step_ = 0.0;
    std::vector<QImage> frames_;  // frames_[i] is the picture at i * step_
    bool finished_ = false;
    std::optional<std::string> failure_;
    std::jthread builder_;  // last: it starts after everything it uses exists
};

}  // namespace vf::av
