// CapCut draft handling at scale: loading, indexing, validating and saving the largest
// real draft and a synthetic draft of 5,000 photo clips.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_entries.h"
#include "capcut/draft_validator.h"
#include "capcut/reference_resolver.h"
#include "capcut/template_validator.h"

namespace fs = std::filesystem;
using namespace vf;

namespace {

// Number of clips grow_draft puts on the synthetic draft's track.
constexpr int SYNTHETIC_SEGMENTS = 5000;

fs::path fixtures_dir() {
    // A non-empty VF_CAPCUT_FIXTURES overrides the folder next to the source tree.
    if (const char* env = std::getenv("VF_CAPCUT_FIXTURES"); env && *env) return env;
    return fs::path(VF_SOURCE_DIR) / ".." / "shared" / "fixtures" / "capcut";
}

void copy_writable(const fs::path& from, const fs::path& to) {
    // Links are copied as links, and write permission is then added to every other entry, because
    // saves later write into the copy. Links are skipped because fs::permissions would change
    // their targets instead.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& entry : fs::recursive_directory_iterator(to))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}

// Our own draft grown to SYNTHETIC_SEGMENTS photo clips, each with its own material and
// extras cloned from the template's first clip, the way an export builds its track.
void grow_draft(const fs::path& dir) {
    DraftAnalyzer analyzer(dir);
    const auto proto = analyzer.find_image_prototype();
    // The prototype's segment and material are copied out by value before the track's segments are
    // replaced, since proto->segment refers into that array.
    const Json segment = *proto->segment;
    const Json material = *proto->material.material;
    std::vector<std::pair<std::string, Json>> extras;
    for (const MaterialRef& extra : analyzer.segment_extras(segment))
        extras.emplace_back(extra.category, *extra.material);
    Json& segments = (*proto->track)["segments"];
    segments = Json::array();
    Json& materials = analyzer.materials();
    for (int i = 0; i < SYNTHETIC_SEGMENTS; ++i) {
        Json m = clone_entry(material);
        Json s = clone_entry(segment);
        // Each clone is wired to its own cloned material and extras, so no two segments share an
        // entry.
        s["material_id"] = m["id"];
        // Clips lie end to end at 1,000,000 units each. The 5000th clip starts at 4,999,000,000,
        // and the draft's duration is set to 5,000,000,000 to match.
        s["target_timerange"] = Json{{"duration", 1000000}, {"start", i * 1000000LL}};
        s["extra_material_refs"] = Json::array();
        for (const auto& [category, extra] : extras) {
            Json e = clone_entry(extra);
            s["extra_material_refs"].push_back(e["id"]);
            materials[category].push_back(std::move(e));
        }
        materials["videos"].push_back(std::move(m));
        segments.push_back(std::move(s));
    }
    analyzer.draft()["duration"] = SYNTHETIC_SEGMENTS * 1000000LL;
    // The edits went straight into the JSON, so the analyzer is invalidated before it saves.
    analyzer.invalidate();
    analyzer.save();
}

// Built once and shared by every benchmark. largest stays empty when the fixture is missing, which
// draft_for reports as a skipped benchmark; synthetic is built from the draft in tests/data.
struct Drafts {
    QTemporaryDir temp;
    fs::path largest;
    fs::path synthetic;

    Drafts() {
        const fs::path root(temp.path().toStdString());
        const fs::path fixture = fixtures_dir() / "win380-subtitles";
        if (fs::is_directory(fixture)) {
            largest = root / "largest";
            copy_writable(fixture, largest);
        }
        synthetic = root / "synthetic";
        copy_writable(fs::path(VF_SOURCE_DIR) / "tests" / "data" / "capcut_draft", synthetic);
        // Empty files with these names are created under Resources/local before the draft is
        // grown; a file that cannot be opened is passed over.
        for (const char* media : {"still.png", "second.png", "narration.wav"}) {
            fs::create_directories(synthetic / "Resources" / "local");
            std::FILE* f = std::fopen((synthetic / "Resources" / "local" / media).c_str(), "wb");
            if (f) std::fclose(f);
        }
        grow_draft(synthetic);
    }
};

Drafts& drafts() {
    // A function-local static, so the copying and growing happen only on first use.
    static Drafts d;
    return d;
}

const fs::path* draft_for(benchmark::State& state) {
    // Argument 0 picks the real draft and 1 the synthetic one.
    const fs::path& path = state.range(0) == 0 ? drafts().largest : drafts().synthetic;
    if (path.empty()) {
        state.SkipWithError("CapCut fixture drafts not found (set VF_CAPCUT_FIXTURES)");
        return nullptr;
    }
    state.SetLabel(state.range(0) == 0 ? "win380-subtitles (637 KB)" : "synthetic 5000 clips");
    // Segment count and file size are measured here, outside the timed loop, each with an analyzer
    // of its own.
    state.counters["segments"] = static_cast<double>(DraftAnalyzer(path).iter_segments().size());
    state.counters["bytes"] =
        static_cast<double>(fs::file_size(path / DraftAnalyzer(path).draft_info_name()));
    return &path;
}

void BM_Load(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    // Each iteration builds and drops an analyzer, so the load is what gets timed.
    for (auto _ : state) benchmark::DoNotOptimize(DraftAnalyzer(*dir));
}

void BM_IndexAndPrototypes(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    DraftAnalyzer analyzer(*dir);
    for (auto _ : state) {
        // Invalidated first in every iteration, so each iteration starts from the same state
        // instead of reusing the previous iteration's results.
        analyzer.invalidate();
        benchmark::DoNotOptimize(analyzer.material_index());
        benchmark::DoNotOptimize(analyzer.find_image_prototype());
        benchmark::DoNotOptimize(analyzer.find_audio_prototype());
    }
}

void BM_References(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    DraftAnalyzer analyzer(*dir);
    ReferenceResolver resolver(analyzer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolver.broken_references());
        benchmark::DoNotOptimize(resolver.unused_materials());
    }
}

void BM_ValidateProject(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    for (auto _ : state) benchmark::DoNotOptimize(DraftValidator().validate(*dir));
}

void BM_ValidateTemplate(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    for (auto _ : state) benchmark::DoNotOptimize(TemplateValidator().validate(*dir));
}

// Unchanged documents go back with their original bytes; a changed one is written compactly.
void BM_Save(benchmark::State& state) {
    const fs::path* dir = draft_for(state);
    if (!dir) return;
    DraftAnalyzer analyzer(*dir);
    // The second argument makes the draft differ from its file before timing starts, so every
    // timed save writes a changed document.
    const bool changed = state.range(1) != 0;
    if (changed) analyzer.draft()["duration"] = analyzer.duration_us() + 1;
    for (auto _ : state) analyzer.save();
    if (changed) {
        // The change is undone and saved again, so later benchmarks see the original duration.
        analyzer.draft()["duration"] = analyzer.duration_us() - 1;
        analyzer.save();
    }
}

}  // namespace

BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAndPrototypes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_References)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateTemplate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Each pair is {draft, changed}: both drafts, each saved unchanged and changed.
BENCHMARK(BM_Save)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(
    benchmark::kMillisecond);

BENCHMARK_MAIN();
