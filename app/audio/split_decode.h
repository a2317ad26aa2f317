#pragma once
// A long MP3 stream decoded as two halves on two threads. Their frames stand on
// their own after a short lead-in (the decoder's state is rebuilt from the frames before
// the second half's start and those are dropped), and both halves resample on the same
// grid of input positions, so the joined result is the one-pass result sample for
// sample, with no seam to hear.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vf::av {

// Interleaved float samples at `rate` and `channels`, as AudioReader and AudioConverter
// give them in one pass. Absent when the file does not split safely (not MP3, too
// short, one core, a damaged packet, a rate change, timestamps that do not count
// samples): the caller then decodes it in one pass. is_cancelled is polled on the
// calling thread after every frame; cancelling returns the samples decoded so far.
std::optional<std::vector<float>> decode_in_halves(const std::string& path, int rate, int channels,
                                                   const std::function<bool()>& is_cancelled);

}  // namespace vf::av
