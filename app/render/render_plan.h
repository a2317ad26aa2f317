#pragma once
// What a render shows at every frame: the timeline's clips cut to whole frames, each
// with the file it shows (or none when the file is missing), and the narration to lay
// under them. Planning reads no picture and decodes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/project.h"

namespace vf::render {

enum class SourceKind { Still, Video, Missing };

struct PlannedClip {
    std::int64_t first_frame = 0;  // shown from this frame
    std::int64_t end_frame = 0;    // up to, not including, this one
    std::string name;              // as the clip names its image
    std::string path;              // empty when the file is missing
    SourceKind kind = SourceKind::Missing;
    double start_seconds = 0.0;  // the clip's own start, where a video starts playing
};

struct RenderPlan {
    std::vector<PlannedClip> clips;  // in time order, never overlapping
    std::int64_t total_frames = 0;
    std::optional<std::string> narration;  // the sound track's file
    std::vector<std::string> warnings;
};

// The frame on screen at that time: a cut at t seconds falls on the nearest frame, so
// clips that touch in seconds touch in frames and no frame is shown twice.
std::int64_t frame_at_time(double seconds, int fps);

// Throws std::invalid_argument for fps outside 1-120.
RenderPlan plan_render(const Project& project, int fps);

}  // namespace vf::render
