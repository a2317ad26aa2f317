#pragma once
// Waveform peaks of the narration, computed on a thread of their own.
#include <QMetaType>
#include <QString>
#include <atomic>
#include <string>
#include <vector>

#include "utils/uncaught.h"

namespace vf {

// The largest absolute sample of every 10 ms of audio, capped at 1.0.
struct WaveformResult {
    std::vector<float> peaks;
    int peaks_per_second = 100;
    double duration = 0.0;  // seconds: peaks / peaks_per_second

    // The largest peak from start to end (seconds, both inclusive, at least one peak);
    // 0.0 when start lies beyond the last peak.
    float peak_range(double start, double end) const;
};

// Reduces a stream of mono samples to peaks of a fixed number of samples each; a final
// partial block gives no peak.
class PeakReducer {
public:
    explicit PeakReducer(int samples_per_peak) : block_(samples_per_peak) {}
    void add(const std::vector<float>& samples);
    // All peaks in one array of exactly their size.
    std::vector<float> take_peaks();
    size_t peak_count() const { return count_; }

private:
    // Peaks are kept in fixed-size pages so that a long file never needs a growing array
    // with its spare capacity and copies.
    static constexpr size_t PAGE = 1 << 16;
    int block_;
    int filled_ = 0;
    float current_ = 0.0f;
    size_t count_ = 0;
    std::vector<std::vector<float>> pages_;
};

// One loader serves one file once: start() it, then receive loaded or failed on the
// receiver's thread. A cancelled loader ends without either signal.
class WaveformLoader : public GuardedThread {
    Q_OBJECT
public:
    static constexpr int DECODE_RATE = 4000;
    static constexpr int PEAKS_PER_SECOND = 100;
    static constexpr int SAMPLES_PER_PEAK = DECODE_RATE / PEAKS_PER_SECOND;

    explicit WaveformLoader(QString audio_path, QObject* parent = nullptr);

    // Never blocks; safe from any thread.
    void cancel() { cancelled_.store(true); }
    bool is_cancelled() const { return cancelled_.load(); }

signals:
    void loaded(const vf::WaveformResult& result);
    void failed(const QString& message);

protected:
    void guarded_run() override;

private:
    QString audio_path_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vf

Q_DECLARE_METATYPE(vf::WaveformResult)
