#include "audio/decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

namespace {

using vf::Decimator;

std::vector<float> sine(double freq, int rate, int frames, int channels = 1) {
    std::vector<float> out(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * i / rate + c));
    return out;
}

double peak(const std::vector<float>& x, size_t from) {
    double m = 0;
    for (size_t i = from; i < x.size(); ++i) m = std::max(m, std::fabs(static_cast<double>(x[i])));
    return m;
}

TEST(Decimator, KernelShape) {
    for (const auto& [factor, taps] : {std::pair{3, 25}, {6, 49}, {12, 97}}) {
        const auto k = vf::decimation_kernel(factor);
        ASSERT_EQ(static_cast<int>(k.size()), taps);
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-6);
        for (size_t j = 0; j < k.size(); ++j) EXPECT_FLOAT_EQ(k[j], k[k.size() - 1 - j]);
        // Largest tap at the centre, about 2 * cutoff.
        EXPECT_EQ(std::max_element(k.begin(), k.end()) - k.begin(), taps / 2);
    }
}

TEST(Decimator, KeepsEveryFactorthFilteredFrame) {
    // Ten frames give the filtered values at input frames 0, 3, 6 and 9. An impulse at
    // frame 0 shows the kernel itself: output frame k holds tap 3k (the lag is 4f = 12).
    Decimator d(3, 1);
    std::vector<float> impulse(10, 0.0f);
    impulse[0] = 1.0f;
    const auto out = d.process(impulse);
    const auto k = vf::decimation_kernel(3);
    ASSERT_EQ(out.size(), 4u);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], k[24 - 3 * i]);

    Decimator second(3, 1);
    EXPECT_EQ(second.process(std::vector<float>(48000, 0.1f)).size(), 16000u);
}

TEST(Decimator, ChunkBoundariesDoNotChangeTheOutput) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1, 1);
    for (const int channels : {1, 2}) {
        std::vector<float> input(static_cast<size_t>(10007 * channels));
        for (auto& v : input) v = value(rng);
        Decimator whole(3, channels);
        const auto expected = whole.process(input);

        Decimator pieces(3, channels);
        std::vector<float> got;
        std::uniform_int_distribution<int> len(0, 700);
        for (size_t pos = 0; pos < input.size();) {
            const size_t n = std::min(input.size() - pos, static_cast<size_t>(len(rng) * channels));
            const auto part = pieces.process(std::span<const float>(input.data() + pos, n));
            got.insert(got.end(), part.begin(), part.end());
            pos += n;
        }
        EXPECT_EQ(got, expected) << channels << " channel(s)";
        EXPECT_EQ(got.size(), static_cast<size_t>((10007 + 2) / 3 * channels));
    }
}

TEST(Decimator, PassesSpeechBandAndRejectsAliases) {
    // 48 kHz to 16 kHz: 1 kHz passes at unity gain, 12 kHz (which would fold onto 4 kHz)
    // is suppressed; channels stay apart.
    Decimator pass(3, 2);
    const auto low = pass.process(sine(1000, 48000, 48000, 2));
    EXPECT_NEAR(peak(low, 200), 0.5, 0.01);
    Decimator stop(3, 1);
    EXPECT_LT(peak(stop.process(sine(12000, 48000, 48000)), 200), 0.5 * 0.01);

    Decimator split(3, 2);
    std::vector<float> left_only(2000, 0.0f);
    for (size_t i = 0; i < left_only.size(); i += 2) left_only[i] = 0.25f;
    const auto out = split.process(left_only);
    EXPECT_NEAR(out[out.size() - 2], 0.25, 1e-5);
    EXPECT_EQ(out.back(), 0.0f);
}

}  // namespace
