#pragma once
// Renders a project's timeline to an MP4 file: its clips' pictures and videos cut at
// the clips' times, the narration as the sound track. The file is written beside the
// chosen name and renamed onto it at the end, so a render that fails or is cancelled
// leaves nothing under that name.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/project.h"
#include "render/frame_composer.h"
#include "render/motion.h"
#include "render/mp4_writer.h"

namespace vf::render {

struct RenderOptions {
    VideoSettings video;
    FitMode fit = FitMode::Blur;
    Motion motion = Motion::None;  // on stills only: a video moves by itself
    bool burn_subtitles = false;   // the project's subtitles drawn into the picture
};

// Sizes a render accepts: even sides (the encoder halves colour resolution), up to 4K.
inline constexpr int MIN_SIDE = 16;
inline constexpr int MAX_WIDTH = 3840;
inline constexpr int MAX_HEIGHT = 2160;
inline constexpr int MIN_CRF = 0;
inline constexpr int MAX_CRF = 51;
// Why these settings cannot be rendered, or empty.
std::string settings_problem(const VideoSettings& video);

struct RenderHooks {
    // Frames written so far and the whole count; called often, from the rendering thread.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Polled between frames; true stops the render.
    std::function<bool()> cancelled;
};

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class RenderCancelled : public RenderError {
public:
    RenderCancelled() : RenderError("the render was cancelled") {}
};

struct RenderReport {
    std::vector<std::string> warnings;  // missing pictures, no narration, ...
    std::int64_t frames = 0;
    double seconds = 0.0;  // the video's length
};

// Throws RenderError (RenderCancelled when cancelled); the output file is then left
// as it was before.
RenderReport render_project(const Project& project, const std::string& output_path,
                            const RenderOptions& options, const RenderHooks& hooks = {});

}  // namespace vf::render
