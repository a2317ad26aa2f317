#pragma once
// Integer-factor sample-rate reduction with a windowed-sinc low-pass filter.
#include <span>
#include <vector>

namespace vf {

// Keeps every factor-th frame of a filtered stream. Output frame k is the filter's value
// at input frame k * factor of the whole stream, whatever the chunk boundaries, so a
// stream fed in pieces gives exactly the samples of the same stream fed at once. The
// output lags the input by 4 * factor input frames and the filter's tail is not flushed.
class Decimator {
public:
    // factor >= 2, channels >= 1.
    Decimator(int factor, int channels);

    // Filters one chunk of interleaved frames and returns the kept frames, interleaved.
    std::vector<float> process(std::span<const float> chunk);

    const std::vector<float>& kernel() const { return kernel_; }
    int factor() const { return factor_; }

private:
    int factor_;
    int channels_;
    int half_;  // 4 * factor: frames of look-back on either side of the kernel centre
    std::vector<float> kernel_;
    std::vector<float> history_;  // the last 8 * factor input frames
    int phase_ = 0;
    std::vector<float> work_;
};

// The low-pass kernel for a factor: 8 * factor + 1 Hamming-windowed sinc taps with a
// cut-off at 0.45 / factor of the input rate, normalised to unity gain at 0 Hz.
std::vector<float> decimation_kernel(int factor);

}  // namespace vf
