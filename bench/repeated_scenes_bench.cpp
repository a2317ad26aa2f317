// A story of 600,000 scene headers whose numbers repeat (1 ... 1000 over and over, about
// 5 MB): the story parse and the rescue pass must stay near linear in the number of scenes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "matching/scene_matcher.h"
#include "story/story_parser.h"

namespace {

constexpr int SCENES = 600000;
constexpr int DISTINCT = 1000;
constexpr int BLOCKS = 3000;

int number_of(int i) {
    return i % DISTINCT + 1;
}

std::string repeated_story() {
    std::string text;
    text.reserve(static_cast<size_t>(SCENES) * 10);
    for (int i = 0; i < SCENES; ++i) text += "Scene " + std::to_string(number_of(i)) + "\nw\n";
    return text;
}

void BM_ParseRepeatedStory(benchmark::State& state) {
    const std::string text = repeated_story();
    size_t scenes = 0;
    for (auto _ : state) {
        vf::StoryParser parser;
        scenes = parser.parse(text).size();
        benchmark::DoNotOptimize(scenes);
    }
    state.counters["scenes"] = static_cast<double>(scenes);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseRepeatedStory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every scene number has matched blocks, every block a free neighbour before it: the pass
// visits every scene and walks back from each number's first block.
void BM_RescueRepeatedScenes(benchmark::State& state) {
    std::vector<vf::Scene> scenes;
    scenes.reserve(SCENES);
    for (int i = 0; i < SCENES; ++i) {
        const int n = number_of(i);
        const std::string text = "scene " + std::to_string(n) + " words";
        scenes.push_back({n, text, std::to_string(n) + ".png", text});
    }
    std::vector<vf::Subtitle> subtitles;
    std::vector<vf::MatchResult> matched;
    for (int k = 0; k < BLOCKS; ++k) {
        const int n = k / (BLOCKS / DISTINCT) + 1;
        const std::string text = "scene " + std::to_string(n) + " words";
        subtitles.push_back({k, k * 2.0, k * 2.0 + 2.0, text, text});
        vf::MatchResult m;
        m.subtitle_index = k;
        if (k % (BLOCKS / DISTINCT) != 0) {
            m.scene_number = n;
            m.matched = true;
        }
        matched.push_back(m);
    }
    const vf::SceneMatcher matcher;
    int rescued = 0;
    for (auto _ : state) {
        std::vector<vf::MatchResult> results = matched;
        rescued = matcher.rescue(subtitles, scenes, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["scenes"] = SCENES;
    state.counters["blocks"] = BLOCKS;
    state.counters["rescued"] = rescued;
}
BENCHMARK(BM_RescueRepeatedScenes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
