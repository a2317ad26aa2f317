/*
 * Answers one-off questions about a video file: its length and its first, last or any frame. Each
 * question opens a fresh av::VideoReader under the time limit, asks once and drops it. A
 * MediaError becomes a logged warning and a value-initialized result, either a null QImage or an
 * empty optional.
 */
#include "audio/video_frames.h"

#include <chrono>

#include "audio/video_reader.h"
#include "utils/log.h"

namespace vf {
namespace {

// Runs one question on a fresh reader; a refusal becomes a warning naming the reason.
template <typename Question>
auto ask_video(const std::string& path, int timeout_ms, const char* what, Question question)
    -> decltype(question(std::declval<av::VideoReader&>())) {
    try {
        av::VideoReader reader(path, std::chrono::milliseconds(timeout_ms));
        return question(reader);
    } catch (const av::MediaError& e) {
        get_logger("velnor-fenzo.audio")->warn("{} failed for {}: {}", what, path, e.what());
    }
    // Reached only after a MediaError; {} is a null image or an absent length.
    return {};
}

}  // namespace

QImage grab_video_frame(const std::string& path, int timeout_ms) {
    return ask_video(path, timeout_ms, "Video thumbnail",
                     [](av::VideoReader& reader) { return reader.frame_at(0.0); });
}

std::optional<double> video_duration(const std::string& path, int timeout_ms) {
    return ask_video(path, timeout_ms, "Video length",
                     [](av::VideoReader& reader) { return reader.duration(); });
}

QImage grab_last_video_frame(const std::string& path, int timeout_ms) {
    return ask_video(path, timeout_ms, "Last frame",
                     [](av::VideoReader& reader) { return reader.last_frame(); });
}

QImage video_frame_at(const std::string& path, double seconds, QSize box, int timeout_ms) {
    return ask_video(path, timeout_ms, "Video frame",
                     [&](av::VideoReader& reader) { return reader.frame_at(seconds, box); });
}

// Seconds become whole milliseconds with the fraction dropped, so 8.0 s gives 8000 ms.
QImage extract_video_frame(const std::string& path, double timeout_s) {
    return grab_video_frame(path, static_cast<int>(timeout_s * 1000.0));
}

}  // namespace vf
