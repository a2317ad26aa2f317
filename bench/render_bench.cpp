// Rendering a timeline to MP4 at 1080p30: a minute of stills (JPEG photos of another
// shape than the frame, so every one is fitted on a blurred copy) with a narration, still
// and with the gentle zoom or pan, and twenty seconds of video clips. Reports the real-time factor
// by the clock on the wall and by the process's processor time (all threads), and the peak resident
// memory.
//
// The media are generated on first use with ffmpeg and sox into a folder under the
// system's temporary folder and reused afterwards.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

#include "audio/media_backend.h"
#include "render/renderer.h"
#include "run_tool.h"

namespace {

constexpr int STILLS = 12;
constexpr double STILL_SECONDS = 5.0;
constexpr double VIDEO_SECONDS = 10.0;

using vf::bench::run_tool;

QString media_dir() {
    const QString dir = QDir::temp().filePath(QStringLiteral("vf-render-bench"));
    QDir().mkpath(dir);
    return dir;
}

std::string make_still(int n) {
    const QString file = media_dir() + QStringLiteral("/%1.jpg").arg(n);
    if (!QFileInfo::exists(file)) {
        QImage image(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 3000, 2000);
        gradient.setColorAt(0, QColor::fromHsv(n * 29 % 360, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv(n * 53 % 360, 160, 60));
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 400; ++i)  // detail for the encoder to keep
            painter.fillRect((i * 7919) % 2900, (i * 104729) % 1900, 60, 60,
                             QColor::fromHsv(i * 37 % 360, 120, 200));
        painter.end();
        image.save(file, "JPEG", 90);
    }
    return file.toStdString();
}

std::string make_narration(double seconds) {
    const QString file = media_dir() + QStringLiteral("/narration.wav");
    if (!QFileInfo::exists(file))
        run_tool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", file, "synth",
                         QString::number(seconds), "sine", "300-900"});
    return file.toStdString();
}

std::string make_video() {
    const QString file = media_dir() + QStringLiteral("/moving.mp4");
    if (!QFileInfo::exists(file))
        run_tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=s=1280x720:r=30:d=%1").arg(VIDEO_SECONDS),
                            "-c:v", "libx264", "-pix_fmt", "yuv420p", file});
    return file.toStdString();
}

vf::Clip clip_of(const std::string& name, double start, double end) {
    vf::Clip clip;
    clip.image = name;
    clip.start = start;
    clip.end = end;
    return clip;
}

long peak_rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void render_and_report(benchmark::State& state, const vf::Project& project, double seconds,
                       const vf::render::RenderOptions& options = {}) {  // 1080p30, blurred bars
    const std::string out = (media_dir() + QStringLiteral("/out.mp4")).toStdString();
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak resident size count
    double cpu = 0.0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        vf::render::render_project(project, out, options);
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["video_s"] = seconds;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * iterations, benchmark::Counter::kIsRate);
    state.counters["x_realtime_cpu"] = seconds * iterations / cpu;
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1000.0;
}

vf::Project stills_project() {
    vf::Project project;
    for (int n = 0; n < STILLS; ++n) {
        const std::string name = std::to_string(n) + ".jpg";
        project.images[name] = make_still(n);
        project.timeline.clips.push_back(clip_of(name, n * STILL_SECONDS, (n + 1) * STILL_SECONDS));
    }
    project.timeline.duration = STILLS * STILL_SECONDS;
    project.paths.audio = make_narration(project.timeline.duration);
    return project;
}

void BM_RenderStills1080p30(benchmark::State& state) {
    const vf::Project project = stills_project();
    render_and_report(state, project, project.timeline.duration);
}
BENCHMARK(BM_RenderStills1080p30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Every frame differs: one bilinear scaling of a view and one full encode per frame.
void BM_RenderMovingStills1080p30(benchmark::State& state) {
    const vf::Project project = stills_project();
    vf::render::RenderOptions options;
    options.motion = vf::render::Motion::Gentle;
    render_and_report(state, project, project.timeline.duration, options);
}
BENCHMARK(BM_RenderMovingStills1080p30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_RenderVideoClips1080p30(benchmark::State& state) {
    vf::Project project;
    project.images["moving.mp4"] = make_video();
    project.timeline.clips = {clip_of("moving.mp4", 0.0, VIDEO_SECONDS),
                              clip_of("moving.mp4", VIDEO_SECONDS, 2 * VIDEO_SECONDS)};
    project.timeline.duration = 2 * VIDEO_SECONDS;
    project.paths.audio = make_narration(STILLS * STILL_SECONDS);
    render_and_report(state, project, project.timeline.duration);
}
BENCHMARK(BM_RenderVideoClips1080p30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    vf::prefer_gstreamer_backend();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
