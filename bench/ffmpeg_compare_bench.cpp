// Our decoding and frame extraction against the ffmpeg program at the same job, in one
// run on the same files: ten minutes of sound as MP3 and as AAC (.m4a) decoded to 16 kHz
// mono, and frames of a 1080p H.264 clip at random times. Each decoding benchmark
// reports the speed ratio (ffmpeg's time over ours: above 1 means we are faster), both
// sample counts and the correlation of the two outputs. The frame benchmarks report wall
// time and the process's CPU time: on a busy machine only the latter is steady.
//
// The files are generated on first use with sox and ffmpeg under the system's temporary
// folder and reused afterwards.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/media_decoder.h"
#include "audio/scrub_frames.h"
#include "audio/video_reader.h"
#include "run_tool.h"
#include "video_clips.h"

namespace {

using vf::bench::run_tool;

QString bench_file(const char* name) {
    return vf::bench::media_bench_file(name);
}

// Ten minutes of pink noise with a slow tremolo at 44.1 kHz, so that every frame carries
// sound and a wrong sample anywhere shows in the correlation.
QString ten_minutes(const char* name, const QStringList& codec) {
    const QString source = bench_file("ten_minutes.wav");
    if (!QFileInfo::exists(source))
        run_tool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", source, "synth", "600",
                         "pinknoise", "tremolo", "0.7", "80", "vol", "0.5"});
    const QString out = bench_file(name);
    if (!QFileInfo::exists(out))
        run_tool("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y", "-i", source} +
                               codec + QStringList{out});
    return out;
}

std::vector<float> ffmpeg_decode(const QString& path) {
    const QString raw = bench_file("ffmpeg_out.f32");
    run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", path, "-ar", "16000", "-ac",
                        "1", "-f", "f32le", raw});
    std::ifstream in(raw.toStdString(), std::ios::binary | std::ios::ate);
    std::vector<float> samples(static_cast<size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        sa += a[i];
        sb += b[i];
        saa += static_cast<double>(a[i]) * a[i];
        sbb += static_cast<double>(b[i]) * b[i];
        sab += static_cast<double>(a[i]) * b[i];
    }
    const double cov = sab - sa * sb / n;
    return cov / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

// CPU time (user and system) of this process or of its finished children, in ms.
double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and CPU time (ms) of runs of a decode. `longest_thread` is the CPU time of the
// busier of this thread and all others: what the wall time comes to when every thread
// has a core of its own, which a machine shared with other work seldom gives.
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
    double longest_thread = 0.0;
};

template <typename Decode>
auto timed(Timing& total, int who, Decode decode) {
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpu_ms(who);
    const double this_thread = cpu_ms(RUSAGE_THREAD);
    auto result = decode();
    const double spent = cpu_ms(who) - cpu;
    const double here = cpu_ms(RUSAGE_THREAD) - this_thread;
    total.cpu += spent;
    total.longest_thread += who == RUSAGE_SELF ? std::max(here, spent - here) : spent;
    total.wall += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return result;
}

// Wall time says what a user waits on an idle machine; on a busy one only CPU time is
// steady, and a decode split over two threads spends a little more of it, not less. The
// one-pass figures are ours on one thread (streamed chunks never split).
void compare_with_ffmpeg(benchmark::State& state, const QString& path) {
    std::vector<float> ours;
    std::vector<float> theirs;
    Timing split;
    Timing single;
    Timing ffmpeg;
    const std::string file = path.toStdString();
    for (auto _ : state) {
        ours = timed(split, RUSAGE_SELF, [&] { return vf::decode_pcm(file, 16000, 1); });
        timed(single, RUSAGE_SELF, [&] {
            // Collected into room made up front, as one pass does for a whole result.
            std::vector<float> all;
            all.reserve(ours.size());
            vf::decode_pcm(file, 16000, 1, [&all](const vf::SampleBuffer& chunk) {
                all.insert(all.end(), chunk.begin(), chunk.end());
            });
            return all.size();
        });
        theirs = timed(ffmpeg, RUSAGE_CHILDREN, [&] { return ffmpeg_decode(path); });
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = split.wall / runs;
    state.counters["ours_cpu_ms"] = split.cpu / runs;
    state.counters["one_pass_ms"] = single.wall / runs;
    state.counters["one_pass_cpu_ms"] = single.cpu / runs;
    state.counters["ffmpeg_ms"] = ffmpeg.wall / runs;
    state.counters["ffmpeg_cpu_ms"] = ffmpeg.cpu / runs;
    state.counters["ours_longest_thread_ms"] = split.longest_thread / runs;
    state.counters["ratio"] = ffmpeg.wall / split.wall;
    state.counters["ratio_one_pass_cpu"] = ffmpeg.cpu / single.cpu;
    state.counters["ratio_longest_thread"] = ffmpeg.cpu / split.longest_thread;
    state.counters["samples_ours"] = static_cast<double>(ours.size());
    state.counters["samples_ffmpeg"] = static_cast<double>(theirs.size());
    state.counters["correlation"] = correlation(ours, theirs);
}

void BM_Mp3TenMinutesVsFfmpeg(benchmark::State& state) {
    compare_with_ffmpeg(state,
                        ten_minutes("ten_minutes.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}));
}
BENCHMARK(BM_Mp3TenMinutesVsFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AacTenMinutesVsFfmpeg(benchmark::State& state) {
    compare_with_ffmpeg(state, ten_minutes("ten_minutes.m4a", {"-c:a", "aac", "-b:a", "128k"}));
}
BENCHMARK(BM_AacTenMinutesVsFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A minute of 1080p H.264 with x264's own key frame interval (250 frames, ten seconds at
// 25 fps) or a camera's one or two seconds.
using vf::bench::clip_1080p;
using Clip = vf::bench::VideoClip;
constexpr Clip CLIPS[] = {{25, 250}, {25, 50}, {30, 30}};

const Clip& clip_of(const benchmark::State& state) {
    return CLIPS[state.range(0)];
}

void name_clip(benchmark::State& state) {
    const Clip& clip = clip_of(state);
    state.SetLabel(fmt::format("{} fps, key frame every {}", clip.fps, clip.key_frame_interval));
}

// Opening a clip and taking its first frame, as a thumbnail does.
void BM_VideoOpenAndFirstFrame(benchmark::State& state) {
    const std::string path = clip_1080p(clip_of(state));
    name_clip(state);
    for (auto _ : state) {
        vf::av::VideoReader reader(path);
        benchmark::DoNotOptimize(reader.frame_at(0.0, QSize(480, 270)));
    }
}
BENCHMARK(BM_VideoOpenAndFirstFrame)
    ->DenseRange(0, std::size(CLIPS) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10);

// A frame at a random time on an open reader, scaled to a 480x270 preview: a user
// jumping about a clip on the timeline.
void BM_VideoFrameAtRandomTime(benchmark::State& state) {
    vf::av::VideoReader reader(clip_1080p(clip_of(state)));
    name_clip(state);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(0.0, 59.9);
    for (auto _ : state) benchmark::DoNotOptimize(reader.frame_at(when(rng), QSize(480, 270)));
}
BENCHMARK(BM_VideoFrameAtRandomTime)
    ->DenseRange(0, std::size(CLIPS) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(30);

// The scrubbing frames of a minute's clip, 480x270 within 32 MiB, built in the
// background from opening to the last one; then one answer while dragging.
void BM_ScrubFramesBuild(benchmark::State& state) {
    const std::string path = clip_1080p(clip_of(state));
    name_clip(state);
    std::size_t stored = 0;
    for (auto _ : state) {
        vf::av::ScrubFrames frames(path, QSize(480, 270));
        while (!frames.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (frames.failure()) throw std::runtime_error(*frames.failure());
        stored = frames.stored_frames();
    }
    state.counters["frames"] = static_cast<double>(stored);
}
BENCHMARK(BM_ScrubFramesBuild)
    ->DenseRange(0, std::size(CLIPS) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

void BM_ScrubFrameNear(benchmark::State& state) {
    vf::av::ScrubFrames frames(clip_1080p(CLIPS[0]), QSize(480, 270));
    while (!frames.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(0.0, 59.9);
    for (auto _ : state) benchmark::DoNotOptimize(frames.frame_near(when(rng)));
}
BENCHMARK(BM_ScrubFrameNear)->Unit(benchmark::kMicrosecond);

// Times moving forward on one reader, as a playing preview asks.
void BM_VideoFramesPlayingForward(benchmark::State& state) {
    vf::av::VideoReader reader(clip_1080p(CLIPS[0]));
    const double step = 1.0 / CLIPS[0].fps;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.frame_at(t, QSize(480, 270)));
        t = t >= 59.0 ? 0.0 : t + step;
    }
}
BENCHMARK(BM_VideoFramesPlayingForward)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
