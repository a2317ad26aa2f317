/*
 * Lowers the sample rate by a whole factor: each kept frame is a windowed-sinc low-pass of its
 * neighbours. Decimator keeps the last 8 * factor input frames and a phase between calls. As a
 * result, the positions it keeps and the filter windows it uses continue across chunk boundaries.
 */
#include "audio/decimator.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vf {

std::vector<float> decimation_kernel(int factor) {
    // For factor 3 this gives 25 taps centred on j = 12, with a cut-off of 0.15 of the input rate.
    const int taps = 8 * factor + 1;
    const double cutoff = 0.45 / factor;
    std::vector<double> raw(static_cast<size_t>(taps));
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
        const double n = j - 4.0 * factor;
        const double x = 2.0 * cutoff * n;
        const double sinc =
            n == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        // This is the Hamming window, which spans every tap from j = 0 to taps - 1.
        const double window = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * j / (taps - 1));
        raw[static_cast<size_t>(j)] = 2.0 * cutoff * sinc * window;
        sum += raw[static_cast<size_t>(j)];
    }
    std::vector<float> kernel(raw.size());
    // Dividing by the sum makes the taps add up to 1, so a constant signal passes through
    // unchanged.
    for (size_t j = 0; j < raw.size(); ++j) kernel[j] = static_cast<float>(raw[j] / sum);
    return kernel;
}

Decimator::Decimator(int factor, int channels)
    : factor_(factor), channels_(channels), half_(4 * factor) {
    if (factor < 2) throw std::invalid_argument("decimation factor must be at least 2");
    if (channels < 1) throw std::invalid_argument("channel count must be positive");
    kernel_ = decimation_kernel(factor);
    // The history starts as silence, so the first outputs filter zeros placed before the stream's
    // start.
    history_.assign(static_cast<size_t>(2 * half_ * channels), 0.0f);
}

std::vector<float> Decimator::process(std::span<const float> chunk) {
    const size_t ch = static_cast<size_t>(channels_);
    // A trailing partial frame in the chunk is ignored.
    const long long frames = static_cast<long long>(chunk.size() / ch);
    const size_t hist_frames = static_cast<size_t>(2 * half_);
    std::vector<float> out;
    if (frames == 0) return out;

    // work_ = history followed by the chunk; input frame i of the chunk sits at
    // hist_frames + i, so the taps for output position p start at frame p.
    work_.resize((hist_frames + static_cast<size_t>(frames)) * ch);
    std::copy(history_.begin(), history_.end(), work_.begin());
    std::copy(chunk.begin(), chunk.begin() + frames * static_cast<long long>(ch),
              work_.begin() + static_cast<long long>(history_.size()));

    const size_t taps = kernel_.size();
    if (phase_ < frames)
        out.reserve(static_cast<size_t>((frames - phase_ + factor_ - 1) / factor_) * ch);
    // The taps for output p span work frames p to p + 8 * factor, centred on chunk frame p - 4 *
    // factor, which is where the lag comes from.
    for (long long p = phase_; p < frames; p += factor_) {
        for (size_t c = 0; c < ch; ++c) {
            const float* x = work_.data() + static_cast<size_t>(p) * ch + c;
            float acc = 0.0f;
            for (size_t j = 0; j < taps; ++j) acc += kernel_[j] * x[j * ch];
            out.push_back(acc);
        }
    }
    // The phase is where the next kept frame lands in the following chunk: with factor 4, phase 1
    // and 10 frames, the outputs are at 1, 5 and 9, and the new phase is ((1 - 10) % 4 + 4) % 4 =
    // 3.
    phase_ = static_cast<int>(((phase_ - frames) % factor_ + factor_) % factor_);
    // The new history is the tail of work_, so a chunk shorter than the history keeps part of the
    // old history as well.
    std::copy(work_.end() - static_cast<long long>(history_.size()), work_.end(), history_.begin());
    return out;
}

}  // namespace vf
