// Loading and saving large project files: one of 20,000 clips, 5,000 subtitles and 1,000
// scenes, and the benchmark project (20,000 clips and images, 40,000 subtitles). The
// document forms time the way files were written and read through a whole JSON document
// before the direct writer and reader, on the same project, for comparison.
//
// A load in a running benchmark reuses memory the previous one gave back; a user opening a
// project after starting the program has none to reuse, so the fresh-process figure runs
// each load in a process of its own (this program, started again with --load-once).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "benchmark_project.h"
#include "storage/project_repository.h"
#include "utils/json_guard.h"
#include "utils/write_file.h"

namespace {

vf::Project large_project() {
    vf::Project p;
    p.paths.story = "/home/user/stories/lighthouse/story.txt";
    p.paths.images_dir = "/home/user/stories/lighthouse/images";
    for (int i = 0; i < 1000; ++i) {
        const std::string text = "Scene " + std::to_string(i) +
                                 " tells of the keeper, the storm and the small boat on the black "
                                 "water, şimdi ve sonra.";
        p.scenes.push_back(
            {i + 1, text, std::to_string(i + 1) + ".png", "scene " + std::to_string(i)});
        p.images[std::to_string(i + 1) + ".png"] =
            "/home/user/stories/lighthouse/images/" + std::to_string(i + 1) + ".png";
    }
    for (int i = 0; i < 5000; ++i) {
        p.subtitles.push_back({i, i * 2.0, i * 2.0 + 1.9,
                               "the keeper climbed the stairs every evening",
                               "the keeper climbed"});
        vf::MatchResult m;
        m.subtitle_index = i;
        m.scene_number = i / 5 + 1;
        m.score = 87.5;
        m.scores.set("weighted_ratio", 88.0);
        m.scores.set("token_sort_ratio", 81.25);
        m.scores.set("token_set_ratio", 90.0);
        m.scores.set("partial_ratio", 95.0);
        m.image = std::to_string(i / 5 + 1) + ".png";
        m.matched = true;
        p.matches.push_back(m);
    }
    for (int i = 0; i < 20000; ++i) {
        vf::Clip c;
        c.scene = i / 20 + 1;
        c.image = std::to_string(c.scene) + ".png";
        c.start = i * 0.5;
        c.end = i * 0.5 + 0.5;
        c.subtitle = "the keeper climbed the stairs every evening";
        c.score = 87.5;
        p.timeline.clips.push_back(c);
    }
    p.timeline.duration = 10000.0;
    return p;
}

void BM_SaveProject(benchmark::State& state) {
    QTemporaryDir dir;
    vf::ProjectRepository repo;
    vf::Project project = large_project();
    const std::string path = dir.filePath("large.json").toStdString();
    for (auto _ : state) repo.save(project, path);
}

void BM_LoadProject(benchmark::State& state) {
    QTemporaryDir dir;
    vf::ProjectRepository repo;
    vf::Project project = large_project();
    const std::string path = dir.filePath("large.json").toStdString();
    repo.save(project, path);
    for (auto _ : state) benchmark::DoNotOptimize(repo.load(path));
}

struct BenchmarkFile {
    QTemporaryDir dir;
    vf::Project project =
        vf::bench::benchmark_project(std::filesystem::path(dir.path().toStdString()));
    std::string path = dir.filePath("benchmark.json").toStdString();
};

void BM_SaveBenchmarkProject(benchmark::State& state) {
    BenchmarkFile f;
    vf::ProjectRepository repo;
    for (auto _ : state) repo.save(f.project, f.path);
}

void BM_LoadBenchmarkProject(benchmark::State& state) {
    BenchmarkFile f;
    vf::ProjectRepository repo;
    repo.save(f.project, f.path);
    for (auto _ : state) benchmark::DoNotOptimize(repo.load(f.path));
}

// The previous project is destroyed outside the timed part: opening a project in the
// program also drops the old one, but that is not the time to read the file.
void BM_LoadBenchmarkProjectKeepingNone(benchmark::State& state) {
    BenchmarkFile f;
    vf::ProjectRepository repo;
    repo.save(f.project, f.path);
    std::optional<vf::Project> loaded;
    for (auto _ : state) {
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
        loaded = repo.load(f.path);
    }
}

double milliseconds_since(std::clock_t processor_start) {
    return 1000.0 * static_cast<double>(std::clock() - processor_start) / CLOCKS_PER_SEC;
}

// The child's side: one load, then its processor and wall time on one line, and the
// processor time to drop the project again (in neither figure).
int load_once(const char* path) {
    const std::clock_t processor_start = std::clock();
    const auto wall_start = std::chrono::steady_clock::now();
    std::optional<vf::Project> project = vf::ProjectRepository().load(path);
    const double processor_ms = milliseconds_since(processor_start);
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wall_start;
    const std::size_t clips = project->timeline.clips.size();
    const std::clock_t drop_start = std::clock();
    project.reset();
    std::printf("loaded %zu clips: processor %.3f ms, wall %.3f ms; dropped in %.3f ms\n", clips,
                processor_ms, wall.count(), milliseconds_since(drop_start));
    return 0;
}

int write_project(const char* folder) {
    vf::Project project = vf::bench::benchmark_project(folder);
    vf::ProjectRepository().save(project,
                                 (std::filesystem::path(folder) / "benchmark.json").string());
    return 0;
}

void BM_LoadBenchmarkProjectInFreshProcess(benchmark::State& state) {
    static BenchmarkFile f;
    static const bool saved = (vf::ProjectRepository().save(f.project, f.path), true);
    benchmark::DoNotOptimize(saved);
    static const QRegularExpression figures(
        "processor ([0-9.]+) ms, wall ([0-9.]+) ms; dropped in ([0-9.]+) ms");
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--load-once", QString::fromStdString(f.path)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            throw std::runtime_error("the loading process failed");
        const QRegularExpressionMatch m = figures.match(QString::fromUtf8(child.readAll()));
        if (!m.hasMatch()) throw std::runtime_error("no figures from the loading process");
        state.SetIterationTime(m.captured(1).toDouble() / 1000.0);
        state.counters["wall_ms"] = m.captured(2).toDouble();
        state.counters["drop_ms"] = m.captured(3).toDouble();
    }
}

void BM_SaveBenchmarkProjectViaDocument(benchmark::State& state) {
    BenchmarkFile f;
    for (auto _ : state) {
        const std::string text =
            f.project.to_json().dump(2, ' ', false, vf::Json::error_handler_t::replace) + "\n";
        vf::write_file_atomically(f.path, text, {});
    }
}

void BM_LoadBenchmarkProjectViaDocument(benchmark::State& state) {
    BenchmarkFile f;
    vf::ProjectRepository repo;
    repo.save(f.project, f.path);
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(vf::Project::from_json(vf::parse_json_text(text)));
    }
}

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveBenchmarkProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBenchmarkProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBenchmarkProjectKeepingNone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The figure is the child's processor time for the load; its wall time is a counter.
BENCHMARK(BM_LoadBenchmarkProjectInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9);
BENCHMARK(BM_SaveBenchmarkProjectViaDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBenchmarkProjectViaDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--load-once") return load_once(argv[2]);
    // The benchmark project left in a folder, to profile single loads of it.
    if (argc == 3 && std::string_view(argv[1]) == "--write-project") return write_project(argv[2]);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
