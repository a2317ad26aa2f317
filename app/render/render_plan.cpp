/*
 * Turns a project's timeline into a render plan. Clips are taken in order of start time, cut to
 * whole frames with frame_at_time, and resolved to a file through the image index. Each clip is
 * then trimmed so that a later clip cuts short the one before it. A missing file or a missing
 * narration becomes a warning, not an error. The plan's length is the larger of the timeline's
 * duration and the latest clip end.
 */
#include "render/render_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "images/image_discovery.h"
#include "utils/time_format.h"

namespace vf::render {

std::int64_t frame_at_time(double seconds, int fps) {
    // Negative times clamp to frame 0, and rounding goes to the nearest frame: 1.016 s at 30 fps
    // gives llround(30.48) = 30.
    return std::llround(std::max(seconds, 0.0) * fps);
}

namespace {

PlannedClip plan_clip(const Clip& clip, ImageIndex& images, int fps,
                      std::vector<std::string>& warnings) {
    PlannedClip planned;
    planned.first_frame = frame_at_time(clip.start, fps);
    planned.end_frame = frame_at_time(clip.end, fps);
    planned.name = clip.image;
    planned.start_seconds = clip.start;
    // An empty image name is never looked up and counts as missing, so the clip keeps kind Missing
    // and an empty path.
    const std::optional<std::string> path =
        clip.image.empty() ? std::nullopt : images.resolve(clip.image);
    if (!path) {
        warnings.push_back(
            fmt::format("Image not found for the clip at {} ('{}'): a placeholder "
                        "is shown instead",
                        format_time(clip.start), clip.image));
        return planned;
    }
    planned.path = *path;
    // Only the extension decides between Video and Still; no file is opened here.
    planned.kind =
        is_video_extension(file_extension(*path)) ? SourceKind::Video : SourceKind::Still;
    return planned;
}

std::optional<std::string> narration_of(const Project& project,
                                        std::vector<std::string>& warnings) {
    std::optional<std::string> file;
    // Only an existing audio path is searched, and single_narration_file may still return no file,
    // which also leads to the warning.
    if (project.paths.audio && std::filesystem::exists(*project.paths.audio))
        file = single_narration_file(*project.paths.audio);
    if (!file)
        warnings.push_back("The project has no narration file: the video is rendered silent");
    return file;
}

}  // namespace

RenderPlan plan_render(const Project& project, int fps) {
    if (fps < 1 || fps > 120) throw std::invalid_argument("frame rate outside 1-120");
    RenderPlan plan;
    std::vector<const Clip*> clips;
    for (const Clip& clip : project.timeline.clips) clips.push_back(&clip);
    // The stable sort keeps clips with equal starts in timeline order, so among them the
    // later-listed one wins the overlap trimming below.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip* a, const Clip* b) { return a->start < b->start; });

    const std::shared_ptr<ImageIndex> images = image_index(project.images);
    double end_seconds = project.timeline.duration;
    for (const Clip* clip : clips) {
        end_seconds = std::max(end_seconds, clip->end);
        PlannedClip planned = plan_clip(*clip, *images, fps, plan.warnings);
        // A later clip wins where two overlap, as in the preview.
        if (!plan.clips.empty())
            plan.clips.back().end_frame =
                std::min(plan.clips.back().end_frame, planned.first_frame);
        // At 30 fps, a clip over frames 0-90 followed by one starting at frame 60 is cut to 0-60;
        // if the next clip starts at frame 0 instead, the earlier one shrinks to nothing and is
        // dropped.
        if (!plan.clips.empty() && plan.clips.back().end_frame <= plan.clips.back().first_frame)
            plan.clips.pop_back();
        // A clip whose start and end round to the same frame has no frames and is skipped.
        if (planned.end_frame > planned.first_frame) plan.clips.push_back(std::move(planned));
    }
    // This can pass the last clip's end_frame when the timeline's duration is longer; the renderer
    // fills that tail with black.
    plan.total_frames = frame_at_time(end_seconds, fps);
    plan.narration = narration_of(project, plan.warnings);
    return plan;
}

}  // namespace vf::render
