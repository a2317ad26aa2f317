// The preview jumping to random times of a minute's 1080p H.264 clip, with a key frame
// every second or every ten seconds: the time from the jump to the first frame of that
// moment on screen (a scrubbing frame, once the clip's scrubbing frames are built) and to
// the exact frame. The canvas is 960x540, as in the window at 1920x1080. Medians over the
// jumps, as the process's CPU time (steady on a busy machine: the decoder threads count)
// and as wall time.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "images/image_cache.h"
#include "preview/scrub_frame_store.h"
#include "preview/video_frame_feed.h"
#include "timeline/timeline_model.h"
#include "ui/widgets/preview_canvas.h"
#include "utils/log.h"
#include "video_clips.h"
#include "widget_bench_main.h"

namespace {

using vf::bench::VideoClip;

constexpr VideoClip CLIPS[] = {{30, 30}, {25, 250}};
constexpr int JUMPS = 15;

double cpu_ms(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's CPU time counts the decoder threads, which start with the jump; the GUI
// thread's alone is the work of putting the first frame on screen.
struct Stopwatch {
    QElapsedTimer wall;
    double process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    double gui_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    Stopwatch() { wall.start(); }
    double wall_ms() const { return wall.nsecsElapsed() / 1e6; }
    double process_ms() const { return cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start; }
    double gui_ms() const { return cpu_ms(CLOCK_THREAD_CPUTIME_ID) - gui_start; }
};

// The limit is generous: on a busy machine building a minute's scrubbing frames takes a
// while by the clock.
// The GUI thread sleeps between events, so it adds no CPU time of its own.
void wait_for(const char* what, const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (limit.elapsed() > 600000) throw std::runtime_error(std::string("no answer: ") + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_PreviewSeekToFirstFrame(benchmark::State& state) {
    const VideoClip& source = CLIPS[state.range(0)];
    const std::string path = vf::bench::clip_1080p(source);
    state.SetLabel(fmt::format("key frame every {} s", source.key_frame_interval / source.fps));
    vf::Project project;
    vf::ImageMap images{{"clip.mp4", path}};
    vf::Clip clip;
    clip.scene = 1;
    clip.image = "clip.mp4";
    clip.end = 60.0;
    project.timeline.clips = {clip};
    vf::TimelineModel model;
    model.set_project(&project);
    vf::ImageCache cache;
    const std::vector<vf::Subtitle> no_subtitles;
    vf::PreviewCanvas canvas;
    canvas.resize(960, 540);
    canvas.set_sources(&model, &no_subtitles, &images, &cache);
    canvas.show();
    canvas.set_time(0.0);
    const std::string& id = project.timeline.clips.front().id;
    wait_for("scrubbing frames",
             [&] { return canvas.scrub_frames().finished(id) && !cache.is_pending(path); });

    std::vector<double> first_gui_cpu, first_cpu, first_wall, exact_cpu, exact_wall;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> when(0.0, 59.9);
    for (auto _ : state) {
        for (int jump = 0; jump < JUMPS; ++jump) {
            const double time = std::round(when(rng) * 1000.0) / 1000.0;
            const Stopwatch watch;
            canvas.set_time(time);
            canvas.repaint();
            const auto shown = canvas.shown_video_frame();
            if (!shown || std::abs(shown->seconds - time) >= 2.0)
                throw std::runtime_error(fmt::format("no frame near {} s at once", time));
            first_gui_cpu.push_back(watch.gui_ms());
            first_cpu.push_back(watch.process_ms());
            first_wall.push_back(watch.wall_ms());
            wait_for("exact frame", [&] {
                if (canvas.video_frames().has_failed(path))
                    throw std::runtime_error(fmt::format("the frame at {} s failed", time));
                const auto frame = canvas.video_frames().latest_for(id);
                return frame && frame->request.seconds == time;
            });
            canvas.repaint();
            exact_cpu.push_back(watch.process_ms());
            exact_wall.push_back(watch.wall_ms());
        }
    }
    state.counters["first_frame_gui_cpu_ms"] = median(first_gui_cpu);
    state.counters["first_frame_cpu_ms"] = median(first_cpu);
    state.counters["first_frame_wall_ms"] = median(first_wall);
    state.counters["exact_frame_cpu_ms"] = median(exact_cpu);
    state.counters["exact_frame_wall_ms"] = median(exact_wall);
    state.counters["scrub_step_s"] =
        canvas.scrub_frames().frame_near(id, path, 1.0).value_or(vf::ScrubFrame{}).step;
}
BENCHMARK(BM_PreviewSeekToFirstFrame)
    ->DenseRange(0, std::size(CLIPS) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // A frame that fails says why.
    vf::root_log_sink()->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    return vf::bench::run_with_application(argc, argv);
}
