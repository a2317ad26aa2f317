// Timeline editing on a long project: every edit (push, which applies it, then undo
// and redo) must stay well under one frame of a 60 Hz display, with the refresh the
// owner of the project does after every model signal.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QTemporaryDir>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "benchmark_project.h"
#include "models/project.h"
#include "models/statistics.h"
#include "models/statistics_tracker.h"
#include "timeline/edit_commands.h"
#include "timeline/statistics_feed.h"
#include "timeline/timeline_model.h"

namespace vf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int EDITS = 10000;

double thread_cpu_micros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Wall time suffers from other processes on a busy machine; the thread's processor time
// is what the edit itself costs.
struct Timings {
    std::vector<double> wall, cpu;
    struct Mark {
        Clock::time_point wall;
        double cpu;
    };
    static Mark now() { return {Clock::now(), thread_cpu_micros()}; }
    void add(const Mark& from) {
        wall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from.wall).count());
        cpu.push_back(thread_cpu_micros() - from.cpu);
    }
    static double mean(const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    }
    static double worst(const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_mean_us"] = mean(wall);
        state.counters[name + "_worst_us"] = worst(wall);
        state.counters[name + "_cpu_mean_us"] = mean(cpu);
        state.counters[name + "_cpu_worst_us"] = worst(cpu);
    }
};

QUndoCommand* next_edit(TimelineModel& model, Project& project, std::mt19937& rng) {
    const auto& clips = model.clips();
    auto any = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Clip pick = clips[any(clips.size())];
    const double r = unit(rng);
    if (r < 0.3) {  // a short drag
        const double shift = (unit(rng) - 0.5) * 2.0;
        return new SetClipTimesCommand(model, pick.id, pick.start, pick.end, pick.start + shift,
                                       pick.end + shift);
    }
    if (r < 0.4) {  // a long drag across much of the timeline
        const double to = unit(rng) * model.duration();
        return new SetClipTimesCommand(model, pick.id, pick.start, pick.end, to,
                                       to + pick.duration());
    }
    if (r < 0.55) return new DuplicateClipCommand(model, pick);
    if (r < 0.65 && pick.duration() > 0.2) {
        const double cut = pick.start + pick.duration() / 2;
        Clip piece = pick;
        piece.id = new_clip_id();
        piece.start = cut;
        piece.image = "picked.png";
        return new InsertClipCommand(model, piece, pick.id, pick.end, cut, "Insert Image");
    }
    const Subtitle& sub = project.subtitles[any(project.subtitles.size())];
    return new OverrideMatchCommand(model, *project.match_for_subtitle(sub.index),
                                    sub.index % 97 + 1, "override.png", sub.start, sub.end,
                                    sub.text);
}

void BM_TimelineEdits(benchmark::State& state) {
    QTemporaryDir images;
    Project project = bench::benchmark_project(std::filesystem::path(images.path().toStdString()));
    TimelineModel model;
    model.set_project(&project);
    // With the argument 1 the statistics follow every change and are read once per
    // event-loop turn in which the model signalled, as the owner of the project does; 0
    // measures the model and the commands alone.
    long signals_seen = 0;
    bool stats_pending = false;
    StatisticsTracker tracker;
    if (state.range(0)) feed_statistics(model, tracker);
    Statistics stats = tracker.current();
    auto refresh = [&] {
        stats_pending = true;
        ++signals_seen;
    };
    auto end_of_turn = [&] {
        if (state.range(0) && stats_pending) stats = tracker.current();
        stats_pending = false;
    };
    QObject::connect(&model, &TimelineModel::clipsChanged, refresh);
    QObject::connect(&model, &TimelineModel::matchesChanged, refresh);
    QUndoStack stack;
    stack.setUndoLimit(200);
    std::mt19937 rng(7);
    Timings push, undo, redo, cycle;

    for (auto _ : state) {
        QUndoCommand* command = next_edit(model, project, rng);
        const auto start = Timings::now();
        stack.push(command);
        end_of_turn();
        push.add(start);
        auto mark = Timings::now();
        stack.undo();
        end_of_turn();
        undo.add(mark);
        mark = Timings::now();
        stack.redo();
        end_of_turn();
        redo.add(mark);
        cycle.add(start);
    }
    benchmark::DoNotOptimize(stats.images_used);
    state.counters["clips_after"] = static_cast<double>(project.timeline.clips.size());
    // Signals of the push, the undo and the redo together.
    state.counters["signals_per_cycle"] = static_cast<double>(signals_seen) / EDITS;
    push.report(state, "push");
    undo.report(state, "undo");
    redo.report(state, "redo");
    cycle.report(state, "cycle");
}

BENCHMARK(BM_TimelineEdits)->Arg(0)->Arg(1)->Iterations(EDITS)->Unit(benchmark::kMicrosecond);

// One full count of the same project, as after a load or a build.
void BM_StatisticsRefresh(benchmark::State& state) {
    QTemporaryDir images;
    Project project = bench::benchmark_project(std::filesystem::path(images.path().toStdString()));
    Statistics::compute(project);  // the first resolution of each name checks the file
    for (auto _ : state) benchmark::DoNotOptimize(Statistics::compute(project));
}

BENCHMARK(BM_StatisticsRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vf

BENCHMARK_MAIN();
