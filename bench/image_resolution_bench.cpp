// Image resolution through the cached index and the statistics that lean on it, on a
// generated image folder: every clip and scene resolves on each edit, so both must stay
// cheap after the first resolution of a name.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "images/image_discovery.h"
#include "models/statistics.h"

namespace {

namespace fs = std::filesystem;

// A folder of count empty numbered images ("001_scene.png", ...), made once per size.
const vf::ImageMap& folder_of(int count) {
    static std::map<int, vf::ImageMap> made;
    auto it = made.find(count);
    if (it != made.end()) return it->second;
    const fs::path dir =
        fs::temp_directory_path() /
        ("vf-bench-images-" + std::to_string(getpid()) + "-" + std::to_string(count));
    fs::create_directories(dir);
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d_scene.png", i);
        std::ofstream(dir / name) << "x";
    }
    return made.emplace(count, vf::scan_images(dir.string())).first->second;
}

// Names as a story gives them: "1.jpg", "2.jpg", ... resolved by number.
std::vector<std::string> story_names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(std::to_string(i) + ".jpg");
    return names;
}

void BM_ResolveImageByMap(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const vf::ImageMap& images = folder_of(count);
    const auto names = story_names(count);
    for (const auto& name : names) vf::resolve_image(images, name);  // first resolutions
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vf::resolve_image(images, names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_ResolveImageByMap)->Arg(100)->Arg(1000)->Arg(5000);

void BM_ResolveThroughIndex(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const vf::ImageMap& images = folder_of(count);
    const auto names = story_names(count);
    const auto index = vf::image_index(images);
    for (const auto& name : names) index->resolve(name);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->resolve(names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_ResolveThroughIndex)->Arg(100)->Arg(1000)->Arg(5000);

void BM_StatisticsCompute(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vf::Project project;
    project.images = folder_of(count);
    for (int i = 1; i <= count; ++i) {
        vf::Scene scene;
        scene.number = i;
        scene.image = std::to_string(i) + ".jpg";
        project.scenes.push_back(scene);
        vf::Clip clip;
        clip.scene = i;
        clip.image = scene.image;
        project.timeline.clips.push_back(clip);
        vf::MatchResult match;
        match.subtitle_index = i;
        match.scene_number = i;
        match.matched = true;
        match.score = 90.0;
        project.matches.push_back(match);
    }
    vf::Statistics::compute(project);  // first resolutions
    for (auto _ : state) benchmark::DoNotOptimize(vf::Statistics::compute(project));
    state.SetComplexityN(count);
}
BENCHMARK(BM_StatisticsCompute)->Arg(100)->Arg(1000)->Arg(5000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
