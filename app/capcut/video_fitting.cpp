/*
 * Supplies the default media tools and plans how each video clip fills its slot. VideoFitter::plan
 * measures each video through length_us and picks a speed within MIN_VIDEO_SPEED..MAX_VIDEO_SPEED.
 * When the video runs short, it either slows the video to fill the whole slot or has last_frame
 * write a JPEG that is held as an extra still clip. Both lookups cache their answer per source
 * path, failures included, so a file used by several clips is probed and extracted once per
 * fitter. tools_ is a reference, so the ReplacerTools must outlive the fitter.
 */
#include "capcut/video_fitting.h"

#include <fmt/format.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "audio/audio_probe.h"
#include "audio/video_frames.h"
#include "images/image_discovery.h"
#include "utils/log.h"

namespace vf {
namespace fs = std::filesystem;

ReplacerTools ReplacerTools::system() {
    ReplacerTools tools;
    // The call is qualified so it names the free function rather than the ReplacerTools member of
    // the same name.
    tools.video_duration = [](const std::string& path) { return vf::video_duration(path); };
    tools.last_frame = extract_last_frame;
    tools.video_size = [](const std::string& path) -> std::optional<ImageSize> {
        // The size comes from a decoded frame, so it is the picture as grabbed; a null frame gives
        // nothing.
        const QImage frame = grab_video_frame(path);
        if (frame.isNull()) return std::nullopt;
        return ImageSize{frame.width(), frame.height()};
    };
    tools.audio_duration = get_audio_duration;
    tools.copy = copy_media_file;
    return tools;
}

bool is_video_file(const std::string& path) {
    return is_video_extension(file_extension(fs::path(path).filename().string()));
}

bool extract_last_frame(const std::string& video_path, const std::string& output_path) {
    const QImage frame = grab_last_video_frame(video_path);
    if (frame.isNull() || !frame.save(QString::fromStdString(output_path), "JPEG", 92)) {
        get_logger("velnor-fenzo.capcut")->warn("Last frame extraction failed for {}", video_path);
        return false;
    }
    std::error_code ec;
    const auto size = fs::file_size(output_path, ec);
    // The file_size error is checked before ec is reused, and an empty output file counts as
    // failure.
    return !ec && fs::is_regular_file(output_path, ec) && size > 0;
}

VideoFitter::VideoFitter(const ReplacerTools& tools, fs::path frames_dir)
    : tools_(tools), frames_dir_(std::move(frames_dir)) {}

std::optional<std::int64_t> VideoFitter::length_us(const std::string& path) {
    if (auto it = lengths_.find(path); it != lengths_.end()) return it->second;
    std::optional<std::int64_t> length;
    const auto seconds = tools_.video_duration ? tools_.video_duration(path) : std::nullopt;
    // Zero, negative, infinite and NaN durations give no length. The conversion truncates toward
    // zero, so 2.5 s becomes 2500000 µs.
    if (seconds && *seconds > 0.0 && std::isfinite(*seconds))
        length = static_cast<std::int64_t>(*seconds * static_cast<double>(MICROS));
    lengths_.emplace(path, length);
    return length;
}

std::optional<std::string> VideoFitter::last_frame(const std::string& path) {
    if (auto it = frames_.find(path); it != frames_.end()) return it->second;
    const std::string stem = fs::path(path).stem().string();
    // For clip.mp4 the first name tried is clip_son_kare.jpg, then clip_son_kare_2.jpg and so on.
    // symlink_status makes even a dangling link count as taken.
    fs::path output = frames_dir_ / (stem + "_son_kare.jpg");
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(output, ec)); ++n)
        output = frames_dir_ / fmt::format("{}_son_kare_{}.jpg", stem, n);
    std::optional<std::string> frame;
    if (tools_.last_frame && tools_.last_frame(path, output.string())) frame = output.string();
    frames_.emplace(path, frame);
    return frame;
}

std::vector<PlannedClip> VideoFitter::plan(const std::vector<ClipSpec>& clips,
                                           ValidationReport& report) {
    std::vector<PlannedClip> out;
    out.reserve(clips.size());
    int cut = 0;
    int frozen = 0;
    for (const ClipSpec& clip : clips) {
        if (!is_video_file(clip.source_path)) {
            out.push_back({clip, std::nullopt});
            continue;
        }
        const std::int64_t slot = clip.duration_us;
        const auto length = length_us(clip.source_path);
        if (!length || slot <= 0) {
            // With no known length or an empty slot, the video plays at 1x over the slot, and the
            // file length falls back to the slot.
            out.push_back({clip, VideoPlan{1.0, slot, length.value_or(slot)}});
            continue;
        }
        const double file = static_cast<double>(*length);
        // Example with a 4 s slot: a 5 s file gets speed 1.25 and plays 4 s; an 8 s file is
        // clamped to 1.5, plays 4 s and is cut; a 3 s file stays at 1.0, plays 3 s and leaves a 1
        // s gap; a 3.95 s file leaves 0.05 s, so the branch below slows it to 0.9875 to fill the
        // slot.
        double speed =
            std::clamp(file / static_cast<double>(slot), MIN_VIDEO_SPEED, MAX_VIDEO_SPEED);
        std::int64_t play = std::min(slot, static_cast<std::int64_t>(file / speed));
        std::int64_t gap = slot - play;
        if (gap > 0 && gap < MIN_FREEZE_US) {
            speed = file / static_cast<double>(slot);
            play = slot;
            gap = 0;
        }
        // A video counts as cut when the file is longer than the span it covers at this speed. The
        // +1 µs absorbs rounding.
        if (*length > static_cast<std::int64_t>(static_cast<double>(slot) * speed) + 1) ++cut;
        std::optional<std::string> frame;
        if (gap > 0) {
            frame = last_frame(clip.source_path);
            if (!frame) {
                report.warning("AR_FREEZE",
                               fmt::format("Could not take the last frame of {}; it is slowed down "
                                           "to fill its clip",
                                           clip.image_name));
                // Without a frame to hold, the video is slowed to fill the slot, which can take
                // the speed below MIN_VIDEO_SPEED.
                speed = file / static_cast<double>(slot);
                play = slot;
                gap = 0;
            }
        }
        ClipSpec video = clip;
        video.duration_us = play;
        const auto source =
            static_cast<std::int64_t>(std::nearbyint(static_cast<double>(play) * speed));
        out.push_back({video, VideoPlan{speed, source, *length}});
        if (gap > 0) {
            // The still starts right where the played part ends and is named after the frame file,
            // so the slot stays filled end to end.
            ClipSpec still{fs::path(*frame).filename().string(), *frame, clip.start_us + play, gap,
                           clip.scene};
            out.push_back({still, std::nullopt});
            ++frozen;
        }
    }
    // A summary is added only when at least one video was cut or holds its last frame.
    if (cut > 0 || frozen > 0)
        report.info("AR_VIDEO_FIT",
                    fmt::format("Videos fitted at {}x\u2013{}x: {} cut, {} hold their "
                                "last frame",
                                MIN_VIDEO_SPEED, MAX_VIDEO_SPEED, cut, frozen));
    return out;
}

}  // namespace vf
