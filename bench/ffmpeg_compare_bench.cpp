// Our decoding and frame extraction against the ffmpeg program at the same job, in one
// run on the same files: ten minutes of sound as MP3 and as AAC (.m4a) decoded to 16 kHz
// mono, and frames of a 1080p H.264 clip at random times. Each decoding benchmark
// reports the speed ratio (ffmpeg's time over ours: above 1 means we are faster), both
// sample counts and the correlation of the two outputs.
//
// The files are generated on first use with sox and ffmpeg under the system's temporary
// folder and reused afterwards.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/media_decoder.h"
#include "audio/video_reader.h"
#include "run_tool.h"

namespace {

using vf::bench::run_tool;

QString bench_file(const char* name) {
    const QString folder = QDir::temp().filePath("vf-ffmpeg-compare");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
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

void compare_with_ffmpeg(benchmark::State& state, const QString& path) {
    std::vector<float> ours;
    std::vector<float> theirs;
    double our_ms = 0.0;
    double their_ms = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ours = vf::decode_pcm(path.toStdString(), 16000, 1);
        our_ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        theirs = ffmpeg_decode(path);
        their_ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = our_ms / runs;
    state.counters["ffmpeg_ms"] = their_ms / runs;
    state.counters["ratio"] = their_ms / our_ms;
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

// A 1080p clip with a key frame every `gop` frames (x264's default is 250: ten seconds).
QString clip_1080p(int gop) {
    const QString out = bench_file(qPrintable(QString("clip1080_g%1.mp4").arg(gop)));
    if (!QFileInfo::exists(out))
        run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=s=1920x1080:d=30:r=25", "-c:v", "libx264", "-pix_fmt",
                            "yuv420p", "-g", QString::number(gop), out});
    return out;
}

// A frame at a random time, scaled to a 480x270 preview: a fresh seek every time (the
// worst case) and, on one open reader, times moving forward as a playing preview asks.
void BM_VideoFrameAtRandomTime(benchmark::State& state) {
    const std::string path = clip_1080p(static_cast<int>(state.range(0))).toStdString();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(0.0, 29.0);
    for (auto _ : state) {
        vf::av::VideoReader reader(path);
        benchmark::DoNotOptimize(reader.frame_at(when(rng), QSize(480, 270)));
    }
}
BENCHMARK(BM_VideoFrameAtRandomTime)
    ->Arg(25)
    ->Arg(50)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

void BM_VideoFramesPlayingForward(benchmark::State& state) {
    vf::av::VideoReader reader(clip_1080p(250).toStdString());
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.frame_at(t, QSize(480, 270)));
        t = t >= 29.0 ? 0.0 : t + 0.04;
    }
}
BENCHMARK(BM_VideoFramesPlayingForward)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
