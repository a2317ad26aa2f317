/*
 * Builds the scrub frames on the jthread started in the constructor. build opens the clip, picks a
 * step from the first frame's size and the byte budget, then appends frames one by one. The mutex
 * guards the step, the frames, the failure and the finished flag, and every getter takes it, so
 * other threads see a growing prefix of frames. A MediaError is kept as the failure text;
 * finished_ is set after a normal end or a MediaError.
 */
#include "audio/scrub_frames.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/video_reader.h"
#include "utils/uncaught.h"

namespace vf::av {

ScrubFrames::ScrubFrames(std::string path, QSize box, std::size_t byte_budget, double finest_step)
    : path_(std::move(path)),
      box_(box),
      byte_budget_(byte_budget),
      finest_step_(std::max(finest_step, 0.001)),
      builder_([this](const std::stop_token& stop) {
          run_guarded("video scrub frames", [&] { build(stop); });
      }) {}

ScrubFrames::~ScrubFrames() {
    // build checks the stop token between frames, so join waits for at most the frame being
    // decoded.
    builder_.request_stop();
    builder_.join();
}

void ScrubFrames::build(const std::stop_token& stop) {
    try {
        VideoReader reader(path_);
        const double length = reader.duration().value_or(0.0);
        if (length <= 0.0) throw MediaError("the clip states no length");
        // Frames go forward in even steps, so the reader decodes on and never seeks back.
        QImage first = reader.frame_at(0.0, box_);
        const double frame_bytes = std::max<double>(1.0, static_cast<double>(first.sizeInBytes()));
        // Worked example: a 32 MiB budget (33554432 bytes) and 320x180 RGB32 frames of 230400
        // bytes give 145 frames. A 600 s clip then steps every 4.14 s, and a 10 s clip every 0.2
        // s.
        const double affordable = std::max(1.0, std::floor(byte_budget_ / frame_bytes));
        const double step = std::max(finest_step_, length / affordable);
        {
            const std::scoped_lock lock(mutex_);
            step_ = step;
        }
        store(std::move(first));
        for (std::size_t i = 1; !stop.stop_requested(); ++i) {
            const double at = static_cast<double>(i) * step;
            // Stops at the clip's end, or when storing frame i would take i + 1 frames past the
            // budget.
            if (at >= length || static_cast<double>(i + 1) * frame_bytes > byte_budget_) break;
            store(reader.frame_at(at, box_));
        }
    } catch (const MediaError& e) {
        const std::scoped_lock lock(mutex_);
        failure_ = e.what();
    }
    const std::scoped_lock lock(mutex_);
    finished_ = true;
}

void ScrubFrames::store(QImage frame) {
    const std::scoped_lock lock(mutex_);
    frames_.push_back(std::move(frame));
}

QImage ScrubFrames::frame_near(double seconds) const {
    const std::scoped_lock lock(mutex_);
    if (frames_.empty() || step_ <= 0.0) return {};
    // For example, 5.0 s at a 2.0 s step gives index 2, the picture at 4.0 s. Negative times count
    // as 0.
    const double index = std::floor(std::max(0.0, seconds) / step_);
    if (index >= static_cast<double>(frames_.size())) {
        // Past the clip's end the last picture stays; past what is decoded there is none.
        return finished_ && !failure_ ? frames_.back() : QImage();
    }
    return frames_[static_cast<std::size_t>(index)];
}

double ScrubFrames::step() const {
    const std::scoped_lock lock(mutex_);
    return step_;
}

std::size_t ScrubFrames::stored_frames() const {
    const std::scoped_lock lock(mutex_);
    return frames_.size();
}

bool ScrubFrames::finished() const {
    const std::scoped_lock lock(mutex_);
    return finished_;
}

std::optional<std::string> ScrubFrames::failure() const {
    const std::scoped_lock lock(mutex_);
    return failure_;
}

}  // namespace vf::av
