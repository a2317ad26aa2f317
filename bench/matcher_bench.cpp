// Scene matcher on the synthetic workloads in data/matcher-workload (one normalized scene
// text or subtitle block per line), on two threads.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "matching/code_points.h"
#include "matching/match_search.h"
#include "matching/scene_matcher.h"

namespace {

constexpr unsigned THREADS = 2;

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Workload {
    std::vector<vf::Scene> scenes;
    std::vector<vf::Subtitle> subtitles;
};

const Workload& workload(const std::string& name) {
    static std::map<std::string, Workload> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const std::string base = std::string(VF_BENCH_DATA_DIR) + "/matcher-workload/" + name;
    Workload w;
    int number = 0;
    for (const auto& text : read_lines(base + ".scenes")) {
        ++number;
        w.scenes.push_back(vf::Scene{number, text, std::to_string(number) + ".png", text});
    }
    int index = 0;
    for (const auto& text : read_lines(base + ".subs")) {
        w.subtitles.push_back(vf::Subtitle{index, index * 2.5, index * 2.5 + 2.4, text, text});
        ++index;
    }
    return cache.emplace(name, std::move(w)).first->second;
}

const char* const NAMES[] = {"small", "medium", "large"};

// The composite matrix in chunks of rows, as the matrix strategy computes it: partial
// ratio of every pair, token set ratio and WRatio with cutoffs derived from it, then the
// exact composite of the near-best cells of every row.
void BM_CompositeMatrix(benchmark::State& state) {
    const Workload& w = workload(NAMES[state.range(0)]);
    std::vector<vf::fuzz::PreparedText> columns;
    for (const auto& s : w.scenes) columns.emplace_back(vf::decode_utf8(s.normalized));
    std::vector<std::u32string> rows;
    for (const auto& s : w.subtitles) rows.push_back(vf::decode_utf8(s.normalized));
    const size_t chunk = std::min<size_t>(vf::SceneMatcher::MAX_CHUNK_ROWS,
                                          vf::SceneMatcher::CHUNK_CELLS / columns.size());
    for (auto _ : state) {
        double total = 0.0;
        for (size_t first = 0; first < rows.size(); first += chunk) {
            const std::vector<std::u32string> part(
                rows.begin() + first, rows.begin() + std::min(rows.size(), first + chunk));
            for (const auto& win :
                 vf::match_detail::find_winners(vf::MatchStrategy::matrix, part, columns, THREADS))
                total += win.score;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(std::string(NAMES[state.range(0)]) + " " + std::to_string(rows.size()) + "x" +
                   std::to_string(columns.size()));
}
BENCHMARK(BM_CompositeMatrix)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The build's matching: match (default strategy), order pruning and rescue.
void match_pipeline(benchmark::State& state, vf::MatchStrategy strategy) {
    const Workload& w = workload(NAMES[state.range(0)]);
    vf::SceneMatcher matcher;
    matcher.threads = THREADS;
    matcher.strategy = strategy;
    for (auto _ : state) {
        auto results = matcher.match(w.subtitles, w.scenes);
        const int pruned = matcher.prune_nonmonotonic(w.subtitles, results);
        const int rescued = matcher.rescue(w.subtitles, w.scenes, results);
        benchmark::DoNotOptimize(pruned + rescued);
    }
    state.SetLabel(NAMES[state.range(0)]);
}
void BM_MatchPipeline(benchmark::State& state) {
    match_pipeline(state, vf::MatchStrategy::bounded);
}
void BM_MatchPipelineMatrix(benchmark::State& state) {
    match_pipeline(state, vf::MatchStrategy::matrix);
}
BENCHMARK(BM_MatchPipeline)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_MatchPipelineMatrix)
    ->DenseRange(1, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Order pruning over N matched blocks that mostly follow the story, with a stray
// earlier scene every seventh block: the pass must stay near-linear in N.
void BM_PruneNonmonotonic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<vf::Subtitle> subtitles;
    std::vector<vf::MatchResult> matches;
    for (int i = 0; i < n; ++i) {
        subtitles.push_back(vf::Subtitle{i, i * 2.0, i * 2.0 + 2.0, "a b c", "a b c"});
        vf::MatchResult r;
        r.subtitle_index = i;
        r.scene_number = i % 7 == 3 ? i / 20 : i / 2;
        r.score = 80;
        r.matched = true;
        matches.push_back(r);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<vf::MatchResult> work = matches;
        state.ResumeTiming();
        benchmark::DoNotOptimize(vf::SceneMatcher().prune_nonmonotonic(subtitles, work));
    }
}
BENCHMARK(BM_PruneNonmonotonic)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
