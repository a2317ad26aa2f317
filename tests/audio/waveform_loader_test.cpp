/*
 * Runs a `WaveformLoader` on its thread for each file and records whichever of its `loaded` or
 * `failed` signals arrives. The tests then check the peak rate, clipping at full scale, failure
 * messages and a cancel that reports nothing. `WaveformResult::peak_range` is also checked on a
 * hand-built five-peak result.
 */
#include "audio/waveform_loader.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

#include "media_fixture.h"
#include "support/test_support.h"

namespace {

using vf::WaveformResult;
using vf::test::MediaDir;

// Holds whichever signal arrived; after a cancel, both fields stay empty.
struct Outcome {
    std::optional<WaveformResult> result;
    std::optional<QString> failure;
};

Outcome load(const std::string& path, bool cancel_at_once = false) {
    vf::test::ensure_gui_app();
    // A GUI application must exist before the loader and its signal spies are created.
    vf::WaveformLoader loader(QString::fromStdString(path));
    QSignalSpy loaded(&loader, &vf::WaveformLoader::loaded);
    QSignalSpy failed(&loader, &vf::WaveformLoader::failed);
    // Cancelling before `start` means the thread sees the cancel before any decoding.
    if (cancel_at_once) loader.cancel();
    loader.start();
    EXPECT_TRUE(loader.wait(30000));
    QCoreApplication::processEvents();  // deliver the queued signals
    Outcome out;
    if (!loaded.isEmpty()) out.result = loaded.takeFirst().at(0).value<WaveformResult>();
    if (!failed.isEmpty()) out.failure = failed.takeFirst().at(0).toString();
    // After one `takeFirst` each spy must be empty, so each signal fired at most once.
    EXPECT_TRUE(loaded.isEmpty() && failed.isEmpty());
    return out;
}

TEST(WaveformLoader, OnePeakPerTenMilliseconds) {
    MediaDir media;
    // 0.5 s silence then 0.505 s of a half-amplitude tone; the last 5 ms give no peak.
    const auto out = load(media.tone_wav("t.wav", 0.5, 0.505, 0.0, 48000, 2));
    ASSERT_TRUE(out.result) << out.failure.value_or("").toStdString();
    const auto& r = *out.result;
    EXPECT_EQ(r.peaks.size(), 100u);
    EXPECT_DOUBLE_EQ(r.duration, 1.0);
    EXPECT_EQ(r.peaks_per_second, 100);
    // Peaks 49 to 51, around the tone's onset at 0.5 s, are left unchecked.
    EXPECT_LT(*std::max_element(r.peaks.begin(), r.peaks.begin() + 49), 0.01f);
    for (size_t i = 52; i < 100; ++i) EXPECT_NEAR(r.peaks[i], 0.5, 0.03) << i;
}

TEST(WaveformLoader, PeaksAreCappedAtFullScale) {
    MediaDir media;
    const std::string square = media.path("square.wav");
    vf::test::run_tool("sox", {"-n", "-r", "48000", QString::fromStdString(square), "synth", "1",
                               "square", "300"});
    const auto out = load(square);
    ASSERT_TRUE(out.result);
    // A full-scale square wave must peak at exactly 1.0, no higher.
    EXPECT_EQ(*std::max_element(out.result->peaks.begin(), out.result->peaks.end()), 1.0f);
}

TEST(WaveformLoader, FailuresAndCancel) {
    MediaDir media;
    const auto bad = load(media.write("x.mp3", "not audio"));
    ASSERT_TRUE(bad.failure);
    EXPECT_TRUE(bad.failure->startsWith("Waveform extraction failed: Cannot decode "))
        << bad.failure->toStdString();

    // 5 ms is less than one 10 ms peak, so no peak is produced.
    const std::string blip = media.path("blip.wav");  // 5 ms: not one whole peak
    vf::test::run_tool("sox",
                       {"-n", "-r", "48000", QString::fromStdString(blip), "trim", "0", "0.005"});
    EXPECT_EQ(load(blip).failure,
              QString("Audio produced no samples; waveform display is disabled."));

    const auto cancelled = load(media.tone_wav("c.wav", 0, 2, 0), true);
    EXPECT_FALSE(cancelled.result);
    EXPECT_FALSE(cancelled.failure);
}

TEST(WaveformResult, PeakRange) {
    WaveformResult r;
    r.peaks = {0.1f, 0.5f, 0.2f, 0.9f, 0.3f};
    r.duration = 0.05;
    // Five peaks over 0.05 s make each peak cover 10 ms. A range from 0.0 to 0.015 reaches peaks 0
    // and 1, so the max is 0.5. A start before zero is clamped to peak 0, and a start at 0.05 lies
    // past the last peak and gives 0.
    EXPECT_FLOAT_EQ(r.peak_range(0.0, 0.0), 0.1f);
    EXPECT_FLOAT_EQ(r.peak_range(0.0, 0.015), 0.5f);
    EXPECT_FLOAT_EQ(r.peak_range(0.02, 0.01), 0.2f);  // end before start: one peak
    EXPECT_FLOAT_EQ(r.peak_range(-1.0, 0.025), 0.5f);
    EXPECT_FLOAT_EQ(r.peak_range(-1.0, 0.035), 0.9f);
    EXPECT_FLOAT_EQ(r.peak_range(0.04, 9.0), 0.3f);
    EXPECT_FLOAT_EQ(r.peak_range(0.05, 9.0), 0.0f);
    EXPECT_FLOAT_EQ(WaveformResult{}.peak_range(0.0, 1.0), 0.0f);
}

}  // namespace
