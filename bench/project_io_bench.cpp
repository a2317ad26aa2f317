// Loading and saving large project files: one of 20,000 clips, 5,000 subtitles and 1,000
// scenes, and the benchmark project (20,000 clips and images, 40,000 subtitles). The
// document forms time the way files were written and read through a whole JSON document
// before the direct writer and reader, on the same project, for comparison.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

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
BENCHMARK(BM_SaveBenchmarkProjectViaDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBenchmarkProjectViaDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
