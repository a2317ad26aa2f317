#include "audio/media_decoder.h"

#include <fmt/format.h>

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <span>

#include "audio/decimator.h"
#include "audio/media_backend.h"
#include "audio/media_header_check.h"
#include "audio/mp3_gapless.h"
#include "audio/wav_file.h"
#include "utils/log.h"

namespace vf {
namespace {

const char* const STALL_REASON = "no audio decoded (unsupported or damaged file)";

// One decode's state; it lives on the calling thread's stack and dies with the call.
class DecodeSession {
public:
    DecodeSession(const std::string& path, int sample_rate, int channels,
                  const ChunkCallback& on_chunk, const CancelPredicate& is_cancelled)
        : path_(path), channels_(channels), on_chunk_(on_chunk), is_cancelled_(is_cancelled) {
        const int factor = QT_DECODE_RATE / sample_rate;
        if (factor > 1) decimator_ = std::make_unique<Decimator>(factor, channels);
        if (auto gapless = read_mp3_gapless(path))
            trimmer_ = std::make_unique<GaplessTrimmer>(*gapless, QT_DECODE_RATE, channels);
    }

    SampleBuffer run();

private:
    void drain();
    void take(const QAudioBuffer& buffer);
    void fail(const QString& reason);
    void stop() {
        done_ = true;
        loop_.quit();
    }

    std::string path_;
    int channels_;
    const ChunkCallback& on_chunk_;
    const CancelPredicate& is_cancelled_;
    std::unique_ptr<Decimator> decimator_;
    std::unique_ptr<GaplessTrimmer> trimmer_;
    SampleBuffer collected_;
    std::optional<QString> failure_;
    bool done_ = false;
    bool cancelled_ = false;
    // Declared last so that they are destroyed first: nothing fires into a dead session.
    QEventLoop loop_;
    QTimer stall_;
    QAudioDecoder decoder_;
};

void DecodeSession::fail(const QString& reason) {
    if (!failure_) failure_ = reason;
}

void DecodeSession::take(const QAudioBuffer& buffer) {
    const QAudioFormat format = buffer.format();
    if (format.sampleFormat() != QAudioFormat::Float || format.channelCount() != channels_ ||
        format.sampleRate() != QT_DECODE_RATE) {
        fail(QStringLiteral("decoder ignored the requested sample format"));
        return;
    }
    const auto* data = buffer.constData<float>();
    size_t count = static_cast<size_t>(buffer.byteCount()) / sizeof(float);
    count -= count % static_cast<size_t>(channels_);
    std::span<const float> samples(data, count);
    if (trimmer_) {
        const auto [offset, kept] = trimmer_->keep_range(count);
        samples = samples.subspan(offset, kept);
    }
    if (samples.empty()) return;
    SampleBuffer chunk =
        decimator_ ? decimator_->process(samples) : SampleBuffer(samples.begin(), samples.end());
    if (chunk.empty()) return;
    if (on_chunk_)
        on_chunk_(chunk);
    else
        collected_.insert(collected_.end(), chunk.begin(), chunk.end());
}

void DecodeSession::drain() {
    while (decoder_.bufferAvailable() && !failure_) take(decoder_.read());
}

SampleBuffer DecodeSession::run() {
    QAudioFormat format;
    format.setSampleRate(QT_DECODE_RATE);
    format.setChannelCount(channels_);
    format.setSampleFormat(QAudioFormat::Float);
    decoder_.setAudioFormat(format);
    decoder_.setSource(
        QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path_)).absoluteFilePath()));

    stall_.setSingleShot(true);
    stall_.setInterval(STALL_TIMEOUT_MS);
    QObject::connect(&decoder_, &QAudioDecoder::bufferReady, &loop_, [this] {
        if (done_) return;  // signals already queued when the loop was told to stop
        stall_.start();
        drain();
        if (failure_) {
            stop();
        } else if (is_cancelled_ && is_cancelled_()) {
            cancelled_ = true;
            decoder_.stop();
            stop();
        }
    });
    QObject::connect(&decoder_, &QAudioDecoder::finished, &loop_, [this] { stop(); });
    QObject::connect(&decoder_, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &loop_,
                     [this](QAudioDecoder::Error) {
                         const QString text = decoder_.errorString();
                         fail(text.isEmpty() ? QStringLiteral("decode error") : text);
                         stop();
                     });
    QObject::connect(&stall_, &QTimer::timeout, &loop_, [this] {
        fail(QString::fromLatin1(STALL_REASON));
        stop();
    });

    if (is_cancelled_ && is_cancelled_()) return {};
    decoder_.start();
    if (!done_) {
        stall_.start();
        loop_.exec();
    }
    stall_.stop();
    if (!cancelled_) drain();
    decoder_.stop();

    if (failure_)
        throw DecodeError(fmt::format("Cannot decode {}: {}", path_, failure_->toStdString()));
    if (on_chunk_) return {};
    return std::move(collected_);
}

}  // namespace

SampleBuffer decode_pcm(const std::string& path, int sample_rate, int channels,
                        const ChunkCallback& on_chunk, const CancelPredicate& is_cancelled) {
    if (sample_rate <= 0 || sample_rate > QT_DECODE_RATE || QT_DECODE_RATE % sample_rate != 0)
        throw std::invalid_argument(
            fmt::format("sample_rate must divide 48000, got {}", sample_rate));
    if (channels <= 0)
        throw std::invalid_argument(fmt::format("channels must be positive, got {}", channels));
    ensure_app();
    if (is_special_file(path))
        throw DecodeError(fmt::format("Cannot decode {}: not a regular file", path));
    // Before the decoder and its type detection ever open the file: see the header check.
    try {
        check_media_header(path);
    } catch (const MediaHeaderError& e) {
        throw DecodeError(fmt::format("Cannot decode {}: {}", path, e.what()));
    }
    DecodeSession session(path, sample_rate, channels, on_chunk, is_cancelled);
    return session.run();
}

std::optional<double> audio_duration(const std::string& path) {
    try {
        check_media_header(path);
    } catch (const MediaHeaderError& e) {
        get_logger("velnor-fenzo.audio")->error("Cannot decode {}: {}", path, e.what());
        return std::nullopt;
    }
    if (QFileInfo(QString::fromStdString(path)).suffix().compare("wav", Qt::CaseInsensitive) == 0) {
        if (auto seconds = pcm_wav_duration(path)) return seconds;
    }
    try {
        std::uint64_t frames = 0;
        decode_pcm(path, QT_DECODE_RATE, 1,
                   [&frames](const SampleBuffer& chunk) { frames += chunk.size(); });
        if (frames == 0) return std::nullopt;
        return static_cast<double>(frames) / QT_DECODE_RATE;
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.audio")->error("{}", e.what());
        return std::nullopt;
    }
}

}  // namespace vf
