#pragma once
// Gapless information of MP3 files: the encoder's priming delay and end padding, as
// recorded in the LAME extension of the Xing/Info header.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vf {

struct Mp3Gapless {
    int sample_rate = 0;
    // Samples a decoder outputs before the first sample of the original audio: the
    // encoder delay plus the 529 samples of decoder delay every layer III decoder has.
    std::int64_t leading = 0;
    // Samples of original audio, when the header counts the frames.
    std::optional<std::int64_t> length;
};

// Reads the gapless information at the start of an MP3 file (after any ID3v2 tag).
// Absent for files that are not MP3, have no LAME extension or record no delay.
std::optional<Mp3Gapless> read_mp3_gapless(const std::string& path);

// Removes a decoder's priming output and end padding from a stream of interleaved
// frames at a known output rate, scaling the MP3's sample counts to that rate.
class GaplessTrimmer {
public:
    GaplessTrimmer(const Mp3Gapless& info, int output_rate, int channels);
    // The next chunk's share of original audio as (first sample, sample count); the count
    // is 0 when the chunk lies entirely in the priming or the padding.
    std::pair<size_t, size_t> keep_range(size_t samples_in_chunk);

private:
    size_t channels_;
    std::int64_t skip_frames_;
    std::optional<std::int64_t> keep_frames_;
    std::int64_t seen_frames_ = 0;
};

}  // namespace vf
