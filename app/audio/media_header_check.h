#pragma once
// A look at a media file's first bytes before any decoder is given it. Decoders and the
// media framework's type detection trust headers: a WAV claiming a sample rate of two
// billion makes one allocate hundreds of gigabytes, and bytes nobody recognises send type
// detection through every installed plug-in, some of which crash. So the container is
// recognised here from its signature, the fields a decoder sizes its buffers from are
// bounded, and anything else is refused with a reason. Independent of the decoder in use.
#include <optional>
#include <stdexcept>
#include <string>

namespace vf {

inline constexpr int MIN_SAMPLE_RATE = 8000;
inline constexpr int MAX_SAMPLE_RATE = 384000;
inline constexpr int MAX_CHANNELS = 8;
inline constexpr double MAX_MEDIA_SECONDS = 24.0 * 60 * 60;

enum class MediaContainer { wav, mp3, aac, mp4, ogg, flac };

struct MediaHeader {
    MediaContainer container = MediaContainer::wav;
    // Length from the header when it states one exactly (WAV, FLAC).
    std::optional<double> seconds;
};

// Why a file was refused, without the file's name (callers add it).
class MediaHeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's container and, where the header holds it, its length. Throws
// MediaHeaderError for an unreadable file, an unrecognised signature (WAV, RF64, ID3 or
// MPEG audio frames, ADTS AAC, MP4 "ftyp", Ogg with Vorbis, Opus, FLAC or Speex, FLAC),
// and for sample rates outside 8-384 kHz, more than 8 channels, unusual sample sizes,
// sizes running past the end of the file (a streaming writer's placeholder size counts
// as "to the end") or lengths over 24 hours.
MediaHeader check_media_header(const std::string& path);

}  // namespace vf
