#include "audio/waveform_loader.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/media_decoder.h"
#include "utils/log.h"

namespace vf {

float WaveformResult::peak_range(double start, double end) const {
    const long long count = static_cast<long long>(peaks.size());
    const long long first = std::max(0LL, static_cast<long long>(start * peaks_per_second));
    if (first >= count) return 0.0f;
    const long long last =
        std::clamp(static_cast<long long>(end * peaks_per_second), first, count - 1);
    return *std::max_element(peaks.begin() + first, peaks.begin() + last + 1);
}

void PeakReducer::add(const std::vector<float>& samples) {
    for (const float s : samples) {
        current_ = std::max(current_, std::fabs(s));
        if (++filled_ == block_) {
            if (pages_.empty() || pages_.back().size() == PAGE) {
                pages_.emplace_back();
                pages_.back().reserve(PAGE);
            }
            pages_.back().push_back(std::min(current_, 1.0f));
            ++count_;
            current_ = 0.0f;
            filled_ = 0;
        }
    }
}

std::vector<float> PeakReducer::take_peaks() {
    std::vector<float> all;
    all.reserve(count_);
    for (auto& page : pages_) {
        all.insert(all.end(), page.begin(), page.end());
        std::vector<float>().swap(page);
    }
    pages_.clear();
    count_ = 0;
    return all;
}

WaveformLoader::WaveformLoader(QString audio_path, QObject* parent)
    : GuardedThread(parent), audio_path_(std::move(audio_path)) {
    qRegisterMetaType<vf::WaveformResult>();
}

void WaveformLoader::guarded_run() {
    PeakReducer reducer(SAMPLES_PER_PEAK);
    try {
        decode_pcm(
            audio_path_.toStdString(), DECODE_RATE, 1,
            [&reducer](const SampleBuffer& chunk) { reducer.add(chunk); },
            [this] { return is_cancelled(); });
    } catch (const std::exception& e) {
        if (is_cancelled()) return;
        get_logger("velnor-fenzo.audio")->error("Waveform extraction failed: {}", e.what());
        emit failed(QStringLiteral("Waveform extraction failed: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (is_cancelled()) return;
    if (reducer.peak_count() == 0) {
        emit failed(QStringLiteral("Audio produced no samples; waveform display is disabled."));
        return;
    }
    WaveformResult result;
    result.peaks = reducer.take_peaks();
    result.peaks_per_second = PEAKS_PER_SECOND;
    result.duration = static_cast<double>(result.peaks.size()) / PEAKS_PER_SECOND;
    emit loaded(result);
}

}  // namespace vf
