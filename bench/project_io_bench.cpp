// Loading and saving a large project file: 20,000 clips, 5,000 subtitles, 1,000 scenes.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "storage/project_repository.h"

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

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
