#include "audio/wav_file.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "audio/media_signature.h"

namespace vf {
namespace {

void put_u16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}

void put_u32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint32_t get_u32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get_u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Largest data chunk whose RIFF size field (36 + data) still fits 32 bits.
constexpr std::uint64_t MAX_DATA_BYTES = std::numeric_limits<std::uint32_t>::max() - 36u;

}  // namespace

WavWriter::WavWriter(const std::string& path, int sample_rate, int channels)
    : path_(path), sample_rate_(sample_rate), channels_(static_cast<unsigned>(channels)) {
    if (sample_rate <= 0 || channels <= 0)
        throw std::invalid_argument("WAV output needs a positive rate and channel count");
    file_ = std::make_unique<QSaveFile>(QString::fromStdString(path));
    if (!file_->open(QIODevice::WriteOnly)) fail("cannot create");
    write_header(0);
}

WavWriter::~WavWriter() {
    if (file_) file_->cancelWriting();
}

void WavWriter::fail(const std::string& what) const {
    std::string reason = file_ ? file_->errorString().toStdString() : std::string();
    throw std::runtime_error("Cannot write " + path_ + ": " + what +
                             (reason.empty() ? "" : " (" + reason + ")"));
}

void WavWriter::write_header(std::uint32_t data_bytes) {
    std::array<char, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put_u32(h.data() + 4, 36u + data_bytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_u32(h.data() + 16, 16);
    put_u16(h.data() + 20, WAVE_FORMAT_PCM);
    put_u16(h.data() + 22, static_cast<std::uint16_t>(channels_));
    put_u32(h.data() + 24, static_cast<std::uint32_t>(sample_rate_));
    put_u32(h.data() + 28, static_cast<std::uint32_t>(sample_rate_) * channels_ * 2u);
    put_u16(h.data() + 32, static_cast<std::uint16_t>(channels_ * 2u));
    put_u16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put_u32(h.data() + 40, data_bytes);
    if (file_->write(h.data(), h.size()) != static_cast<qint64>(h.size())) fail("write failed");
}

void WavWriter::append(std::span<const float> samples) {
    if (!file_) throw std::logic_error("WAV writer already finished");
    if (data_bytes_ + samples.size() * 2u > MAX_DATA_BYTES) fail("audio too long for a WAV file");
    std::vector<char> bytes(samples.size() * 2u);
    for (size_t i = 0; i < samples.size(); ++i) {
        const float s = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
        const auto v = static_cast<std::int16_t>(std::trunc(static_cast<double>(s) * 32767.0));
        put_u16(bytes.data() + 2 * i, static_cast<std::uint16_t>(v));
    }
    if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        fail("write failed");
    data_bytes_ += bytes.size();
}

void WavWriter::finish() {
    if (!file_) throw std::logic_error("WAV writer already finished");
    if (!file_->seek(0)) fail("seek failed");
    write_header(static_cast<std::uint32_t>(data_bytes_));
    if (!file_->commit()) fail("cannot replace the file");
    file_.reset();
}

void write_wav(const std::string& path, std::span<const float> samples, int sample_rate,
               int channels) {
    WavWriter writer(path, sample_rate, channels);
    writer.append(samples);
    writer.finish();
}

std::optional<double> pcm_wav_duration(const std::string& path) {
    if (!QFileInfo(QString::fromStdString(path)).isFile()) return std::nullopt;  // never a pipe
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 file_size = file.size();
    unsigned char riff[12];
    if (file.read(reinterpret_cast<char*>(riff), 12) != 12) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<std::uint32_t> rate;
    std::uint32_t frame_bytes = 0;
    bool pcm = false;
    qint64 pos = 12;
    while (pos + 8 <= file_size) {
        unsigned char head[8];
        if (!file.seek(pos) || file.read(reinterpret_cast<char*>(head), 8) != 8)
            return std::nullopt;
        const std::uint32_t size = get_u32(head + 4);
        const qint64 body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || body + size > file_size) return std::nullopt;
            unsigned char fmt[40] = {};
            const qint64 want = std::min<qint64>(size, sizeof fmt);
            if (file.read(reinterpret_cast<char*>(fmt), want) != want) return std::nullopt;
            const std::uint16_t tag = get_u16(fmt);
            const std::uint16_t channels = get_u16(fmt + 2);
            const std::uint16_t bits = get_u16(fmt + 14);
            // The extensible format names its real encoding in the first two bytes of
            // the sub-format GUID, 24 bytes into the chunk.
            const bool ext_pcm =
                tag == WAVE_FORMAT_EXTENSIBLE && size >= 40 && get_u16(fmt + 24) == WAVE_FORMAT_PCM;
            pcm = (tag == WAVE_FORMAT_PCM || ext_pcm) && channels > 0 && bits > 0;
            rate = get_u32(fmt + 4);
            frame_bytes = static_cast<std::uint32_t>(channels) * ((bits + 7u) / 8u);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!pcm || !rate || *rate == 0 || frame_bytes == 0) return std::nullopt;
            if (body + size > file_size) return std::nullopt;  // truncated
            return static_cast<double>(size / frame_bytes) / *rate;
        }
        pos = body + size + (size & 1u);
    }
    return std::nullopt;
}

}  // namespace vf
