#include "audio/mp3_gapless.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vf {
namespace {

// Every layer III decoder outputs this many samples before the encoder's first one.
constexpr std::int64_t DECODER_DELAY = 529;
// Where the first audio frame may start after the ID3v2 tag (some writers pad).
constexpr qint64 MAX_SYNC_SEARCH = 4096;

std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

struct FrameHeader {
    int sample_rate = 0;
    int samples_per_frame = 0;
    int side_info = 0;
};

std::optional<FrameHeader> parse_layer3_header(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (h[1] >> 1) & 3;    // 1: layer III
    const int rate_index = (h[2] >> 2) & 3;
    const int bitrate_index = h[2] >> 4;
    if (version == 1 || layer != 1 || rate_index == 3 || bitrate_index == 15) return std::nullopt;
    static constexpr int RATES[3] = {44100, 48000, 32000};
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    const bool mono = (h[3] >> 6) == 3;
    FrameHeader f;
    f.sample_rate = RATES[rate_index] / divisor;
    f.samples_per_frame = version == 3 ? 1152 : 576;
    f.side_info = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return f;
}

qint64 id3v2_size(const unsigned char* h) {
    if (std::memcmp(h, "ID3", 3) != 0) return 0;
    const qint64 body = (qint64(h[6] & 0x7f) << 21) | (qint64(h[7] & 0x7f) << 14) |
                        (qint64(h[8] & 0x7f) << 7) | qint64(h[9] & 0x7f);
    const bool footer = (h[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

}  // namespace

std::optional<Mp3Gapless> read_mp3_gapless(const std::string& path) {
    if (!QFileInfo(QString::fromStdString(path)).isFile()) return std::nullopt;  // never a pipe
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    unsigned char tag[10];
    if (file.read(reinterpret_cast<char*>(tag), 10) != 10) return std::nullopt;
    const qint64 start = id3v2_size(tag);
    if (!file.seek(start)) return std::nullopt;
    const QByteArray head = file.read(MAX_SYNC_SEARCH + 512);
    const auto* data = reinterpret_cast<const unsigned char*>(head.constData());
    const qint64 size = head.size();

    for (qint64 pos = 0; pos + 4 <= std::min<qint64>(size, MAX_SYNC_SEARCH); ++pos) {
        const auto frame = parse_layer3_header(data + pos);
        if (!frame) continue;
        qint64 at = pos + 4 + frame->side_info;
        if (at + 8 > size) return std::nullopt;
        if (std::memcmp(data + at, "Xing", 4) != 0 && std::memcmp(data + at, "Info", 4) != 0)
            return std::nullopt;  // the first frame carries no gapless header
        const std::uint32_t flags = be32(data + at + 4);
        at += 8;
        std::optional<std::int64_t> frames;
        if (flags & 1u) {
            if (at + 4 > size) return std::nullopt;
            frames = be32(data + at);
            at += 4;
        }
        if (flags & 2u) at += 4;
        if (flags & 4u) at += 100;
        if (flags & 8u) at += 4;
        if (at + 24 > size) return std::nullopt;
        const char* encoder = reinterpret_cast<const char*>(data + at);
        if (std::memcmp(encoder, "LAME", 4) != 0 && std::memcmp(encoder, "Lavf", 4) != 0 &&
            std::memcmp(encoder, "Lavc", 4) != 0)
            return std::nullopt;
        const unsigned char* dp = data + at + 21;
        const std::int64_t delay = (dp[0] << 4) | (dp[1] >> 4);
        const std::int64_t padding = ((dp[1] & 0x0f) << 8) | dp[2];
        if (delay == 0 && padding == 0) return std::nullopt;
        Mp3Gapless info;
        info.sample_rate = frame->sample_rate;
        info.leading = delay + DECODER_DELAY;
        if (frames) {
            const std::int64_t length = *frames * frame->samples_per_frame - delay - padding;
            if (length > 0) info.length = length;
        }
        return info;
    }
    return std::nullopt;
}

GaplessTrimmer::GaplessTrimmer(const Mp3Gapless& info, int output_rate, int channels)
    : channels_(static_cast<size_t>(channels)) {
    const double scale = static_cast<double>(output_rate) / info.sample_rate;
    skip_frames_ = std::llround(info.leading * scale);
    if (info.length) keep_frames_ = std::llround(*info.length * scale);
}

std::pair<size_t, size_t> GaplessTrimmer::keep_range(size_t samples_in_chunk) {
    const std::int64_t frames = static_cast<std::int64_t>(samples_in_chunk / channels_);
    const std::int64_t first = seen_frames_;
    seen_frames_ += frames;
    std::int64_t from = std::max<std::int64_t>(first, skip_frames_);
    std::int64_t to = first + frames;
    if (keep_frames_) to = std::min(to, skip_frames_ + *keep_frames_);
    if (to <= from) return {0, 0};
    return {static_cast<size_t>(from - first) * channels_,
            static_cast<size_t>(to - from) * channels_};
}

}  // namespace vf
