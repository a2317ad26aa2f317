// velnor-fenzo-cli render: a saved project's timeline into an MP4 video.
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "platform/interrupt_request.h"
#include "render/renderer.h"
#include "shell/log_setup.h"
#include "storage/project_repository.h"

namespace vf::cli {
namespace {

// What a shell reports for a program ended by Ctrl+C: 128 + SIGINT.
constexpr int INTERRUPTED_EXIT_CODE = 130;

// This text is printed for --help and after every usage error.
const char* RENDER_HELP =
    "Usage: velnor-fenzo-cli render --project PROJECT.json --out VIDEO.mp4\n"
    "                               [--size WIDTHxHEIGHT] [--fps N] [--crf N] [--fit blur|fill]\n"
    "                               [--motion none|gentle] [--burn-subtitles]\n\n"
    "Renders the project's timeline into an MP4 video (H.264 picture, AAC sound): every\n"
    "clip's picture or video from the clip's start to its end, cut on the nearest frame,\n"
    "with the narration as the sound track. The file is written beside VIDEO.mp4 and takes\n"
    "its name only once complete, so a failed or interrupted (Ctrl+C) render leaves no\n"
    "broken video behind.\n\n"
    "  --project PROJECT.json  the project file to render\n"
    "  --out VIDEO.mp4         the video file to write (replaced when it exists)\n"
    "  --size WIDTHxHEIGHT     the video's size, even numbers (default: 1920x1080)\n"
    "  --fps N                 frames per second, 1-120 (default: 30)\n"
    "  --crf N                 H.264 quality, 0 (lossless) to 51 (worst); 18-28 is usual\n"
    "                          (default: 23)\n"
    "  --fit blur|fill         pictures of another shape than the video: blur shows all\n"
    "                          of the picture on a blurred copy of itself (default), fill\n"
    "                          fills the frame and cuts off what overflows\n"
    "  --motion none|gentle    gentle: a slow zoom or pan over every picture, different\n"
    "                          from one picture to the next (default: none)\n"
    "  --burn-subtitles        draw the subtitles into the picture, outlined, at the\n"
    "                          bottom\n"
    "  --help                  show this help\n";

// The whole text must be a number: "30fps" is rejected. The ±100000 bound keeps the long value
// within int before the cast.
std::optional<int> parse_int(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end || value < -100000 || value > 100000) return std::nullopt;
    return static_cast<int>(value);
}

// The text is split at the first lowercase 'x': "1280x720" gives 1280 by 720. "1280X720" has no
// lowercase x and is rejected, and in "1x2x3" the height "2x3" fails to parse.
std::optional<QSize> parse_size(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto width = parse_int(text.substr(0, x));
    const auto height = parse_int(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return QSize(*width, *height);
}

// options starts from the renderer's defaults, and only the flags actually given overwrite them.
struct RenderArgs {
    std::optional<std::string> project, out;
    render::RenderOptions options;
};

std::string parse_options(const Args& args, RenderArgs& o, bool& help) {
    OptionReader reader;
    for (const char* name : {"project", "out", "size", "fps", "crf", "fit", "motion"})
        reader.add_value(name);
    reader.add_flag("burn-subtitles");
    if (std::string error = reader.parse(args); !error.empty()) return error;
    help = reader.help_asked();
    o.project = reader.value("project");
    o.out = reader.value("out");
    // video refers to the settings inside o, so the assignments below change o directly.
    render::VideoSettings& video = o.options.video;
    if (const auto text = reader.value("size")) {
        const auto size = parse_size(*text);
        if (!size) return "--size takes WIDTHxHEIGHT, such as 1280x720";
        video.size = *size;
    }
    if (const auto text = reader.value("fps")) {
        const auto fps = parse_int(*text);
        if (!fps) return "--fps takes a whole number";
        video.fps = *fps;
    }
    if (const auto text = reader.value("crf")) {
        const auto crf = parse_int(*text);
        if (!crf) return "--crf takes a whole number";
        video.crf = *crf;
    }
    if (const auto text = reader.value("fit")) {
        const auto fit = render::fit_mode_from_name(*text);
        if (!fit) return "--fit takes blur or fill";
        o.options.fit = *fit;
    }
    if (const auto text = reader.value("motion")) {
        const auto motion = render::motion_from_name(*text);
        if (!motion) return "--motion takes none or gentle";
        o.options.motion = *motion;
    }
    o.options.burn_subtitles = reader.flag("burn-subtitles");
    // Once every value is in place, the renderer judges the video settings together, and its
    // message is returned as a usage error, which means exit code 2.
    if (const std::string problem = render::settings_problem(video); !problem.empty())
        return problem;
    return "";
}

// "42%, 1:05 left" once enough is done to judge the pace.
QString progress_text(std::int64_t done, std::int64_t total, double elapsed_seconds) {
    // No estimate is given until a frame is done and a second has passed, so an early pace does
    // not distort it.
    if (done <= 0 || elapsed_seconds < 1.0) return QStringLiteral("Rendering");
    // The time left is elapsed × (total − done) / done: after 10 s with 200 of 1000 frames done,
    // 40 s remain, shown as "0:40".
    const auto left = static_cast<long>(elapsed_seconds * static_cast<double>(total - done) /
                                        static_cast<double>(done));
    return QString::fromStdString(fmt::format("Rendering, {}:{:02} left", left / 60, left % 60));
}

int run_render(const Args& args) {
    RenderArgs o;
    bool help = false;
    const std::string error = parse_options(args, o, help);
    if (auto code = finish_usage("render", error, help, RENDER_HELP)) return *code;
    std::vector<std::string> missing;
    if (!o.project) missing.push_back("--project");
    if (!o.out) missing.push_back("--out");
    if (!missing.empty()) return report_missing("render", missing, RENDER_HELP);

    auto app = make_cli_app();
    set_console_log_level(spdlog::level::warn);
    Project project;
    try {
        // A default-constructed repository is used here; unlike export, this command uses no
        // settings folder.
        project = ProjectRepository().load(*o.project);
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli render: " << e.what() << "\n";
        return 1;
    }

    ProgressPrinter printer;
    const auto started = std::chrono::steady_clock::now();
    // Installed before rendering starts, so Ctrl+C is seen by hooks.cancelled rather than ending
    // the process at once.
    platform::catch_interrupt_requests();
    render::RenderHooks hooks;
    hooks.cancelled = [] { return platform::interrupt_requested(); };
    hooks.progress = [&](std::int64_t done, std::int64_t total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        printer.show(progress_text(done, total, elapsed.count()),
                     static_cast<int>(100 * done / std::max<std::int64_t>(total, 1)));
    };
    try {
        const render::RenderReport report =
            render::render_project(project, *o.out, o.options, hooks);
        // done() ends the bar's line before the warnings and the result are printed.
        printer.done();
        for (const std::string& warning : report.warnings)
            std::cout << "Warning: " << warning << "\n";
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        std::cout << fmt::format("Video written: {} ({:.2f} s, {} frames, rendered in {:.1f} s)\n",
                                 *o.out, report.seconds, report.frames, elapsed.count());
        return 0;
    } catch (const render::RenderCancelled&) {
        printer.done();
        std::cerr << "velnor-fenzo-cli render: interrupted; nothing was written\n";
        return INTERRUPTED_EXIT_CODE;
    } catch (const render::RenderError& e) {
        printer.done();
        // The renderer's message is followed by a note that no video was produced.
        std::cerr << "velnor-fenzo-cli render: " << e.what() << "; nothing was written\n";
        return 1;
    }
}

}  // namespace

Command render_command() {
    return {"render", "render a project's timeline into an MP4 video", run_render};
}

}  // namespace vf::cli
