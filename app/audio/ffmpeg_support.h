#pragma once
// Shared pieces for work on FFmpeg's libraries: owning handles, error text, and opening a
// file so that a damaged or hostile one can neither hang nor reach code we never meant
// to run: only local files, only the demuxers and decoders this program reads, probing
// and allocations bounded, every blocking read under a stall deadline.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace vf::av {

// Why a file could not be read, without its name (callers add it).
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatHandle = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFreer>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFreer>;
using ResamplerHandle = std::unique_ptr<SwrContext, ResamplerFreer>;
using ScalerHandle = std::unique_ptr<SwsContext, ScalerFreer>;

// Bounds the libraries' allocations and sends their diagnostics to our log; every
// entry point into them calls this first (opening a file does).
void set_up_library_once();

PacketHandle make_packet();
FrameHandle make_frame();

// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string error_text(int code);

// Throws MediaError("what: error text") when code is negative; returns it otherwise.
int check(int code, const char* what);

// Longest a read may wait without progress before the file is given up.
inline constexpr std::chrono::milliseconds STALL_LIMIT{8000};

// An opened media file. Not movable: the demuxer's interrupt callback points at it.
class InputFile {
public:
    // Refuses (MediaError) a file that is not local and regular, a container outside
    // the accepted list and one whose streams cannot be read within the stall limit.
    explicit InputFile(const std::string& path, std::chrono::milliseconds stall = STALL_LIMIT);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    AVFormatContext* format() const { return format_.get(); }
    AVStream* stream(int index) const { return format_->streams[index]; }
    // The best stream of a type; MediaError("no audio stream"/"no video stream").
    int best_stream(AVMediaType type) const;
    // The stream's decoder, opened; refuses codecs outside the accepted list and audio
    // or video parameters outside sane bounds. threads: 0 lets FFmpeg choose.
    CodecHandle open_decoder(int stream_index, int threads = 1) const;
    // The next packet of any stream; false at the end. Errors other than the end throw.
    bool read(AVPacket* packet);
    // Seconds from the container, or a negative value when it states none.
    double container_seconds() const;
    // Restarts the stall clock; long work between reads calls this.
    void touch();

private:
    static int interrupt(void* self);

    std::chrono::milliseconds stall_;
    std::chrono::steady_clock::time_point last_progress_;
    FormatHandle format_;
};

// Seconds of a stream timestamp.
double seconds_of(std::int64_t ts, AVRational time_base);

}  // namespace vf::av
