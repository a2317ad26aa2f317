#pragma once
// Decoding a user's file in a child process (the command line's "media decode --raw"), so
// that a third-party decoder crashing or hanging on a damaged file ends the child, not
// the program: the caller gets a DecodeError naming the file instead.
#include <chrono>
#include <string>

#include "audio/media_decoder.h"

namespace vf {

// The child ended by a signal, or went silent for longer than the stall limit and was
// killed. Callers may word these for the user; the file's own faults stay DecodeError.
class DecoderStopped : public DecodeError {
public:
    enum class Why { crashed, stalled };
    DecoderStopped(const std::string& path, Why why);
    const std::string& path() const { return path_; }
    Why why() const { return why_; }

private:
    std::string path_;
    Why why_;
};

struct DecodeProcess {
    // The command line program; it is run as PROGRAM media decode FILE --raw --rate HZ --mono.
    std::string program;
    // How long the child may go without sending a sample before it counts as hung.
    std::chrono::milliseconds stall_limit{30000};
};

// Mono samples at sample_rate, exactly as decode_pcm(path, sample_rate, 1) gives them in
// this process. is_cancelled is polled while waiting; cancelling kills the child at once
// and returns what arrived so far. Throws DecodeError with the child's own message when
// it refused the file, DecoderStopped when it crashed or stalled, and DecodeError when
// the program cannot be started.
SampleBuffer decode_mono_in_child(const DecodeProcess& process, const std::string& path,
                                  int sample_rate, const CancelPredicate& is_cancelled = {});

}  // namespace vf
