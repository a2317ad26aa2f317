// The match inspector on a long project: 40,000 subtitles and 20,000 scenes. Filling the
// model, one keystroke in the filter field (the table filters at once; the search panel
// after its debounce, timed from when it runs), the "Needs review" filter, the refresh
// after an edit, and the explanation of one selected row. The review queue's runner-up
// pass is timed on a project of realistic size: it scores matches against every scene.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <random>

#include "matching/match_explanation.h"
#include "matching/review_queue.h"
#include "matching/scene_matcher.h"
#include "models/project.h"
#include "ui/panels/inspector_panel.h"
#include "ui/panels/search_panel.h"
#include "utils/text.h"
#include "widget_bench_main.h"

namespace vf {
namespace {

constexpr int SUBTITLES = 40000;
constexpr int SCENES = 20000;

// A story's vocabulary: a few thousand words, so scenes differ as real ones do.
std::vector<std::string> vocabulary(std::mt19937& rng) {
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(3, 9);
    std::vector<std::string> words(5000);
    for (std::string& w : words)
        for (int k = length(rng); k > 0; --k) w += static_cast<char>(letter(rng));
    words[0] = "lighthouse";
    return words;
}

// Scene n has twenty words; its two subtitles speak its first and second half, over its
// clip on the timeline.
Project long_project(int subtitles, int scenes) {
    std::mt19937 rng(7);
    const std::vector<std::string> vocab = vocabulary(rng);
    std::uniform_int_distribution<size_t> word(0, vocab.size() - 1);
    std::uniform_real_distribution<double> score(55.0, 100.0);
    Project p;
    std::vector<std::vector<std::string>> scene_words;
    for (int n = 1; n <= scenes; ++n) {
        std::vector<std::string> words;
        std::string text;
        for (int k = 0; k < 20; ++k) {
            words.push_back(vocab[word(rng)]);
            text += (k ? " " : "") + words.back();
        }
        text += " " + std::to_string(n);
        scene_words.push_back(words);
        p.scenes.push_back({n, text, std::to_string(n) + ".png", normalize_text(text)});
        Clip clip;
        clip.scene = n;
        clip.image = p.scenes.back().image;
        clip.start = (n - 1) * 4.0;
        clip.end = clip.start + 4.0;
        p.timeline.clips.push_back(clip);
    }
    for (int i = 0; i < subtitles; ++i) {
        const auto& words = scene_words[static_cast<size_t>(i / 2 % scenes)];
        std::string text;
        for (size_t k = 0; k < 10; ++k) text += (k ? " " : "") + words[(i % 2) * 10 + k];
        p.subtitles.push_back({i, i * 2.0, i * 2.0 + 1.9, text, normalize_text(text)});
        if (i % 50 == 7) continue;  // a few subtitles without a match record
        MatchResult m;
        m.subtitle_index = i;
        m.scene_number = i / 2 % scenes + 1;
        m.score = score(rng);
        m.matched = m.score >= 70.0;
        m.manual = i % 97 == 0;
        m.image = std::to_string(*m.scene_number) + ".png";
        m.scores.set("weighted_ratio", m.score);
        p.matches.push_back(m);
    }
    return p;
}

const Project& big() {
    static const Project p = long_project(SUBTITLES, SCENES);
    return p;
}

struct Panel {
    SceneMatcher matcher;
    InspectorPanel panel;
    Panel() {
        panel.resize(1400, 320);
        panel.show();
        panel.set_matcher(&matcher);
        panel.set_project(&big());
        QApplication::processEvents();
    }
};

void BM_InspectorFill(benchmark::State& state) {
    Panel p;
    for (auto _ : state) {
        p.panel.set_project(&big());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InspectorFill)->Unit(benchmark::kMillisecond);

// One more letter, then one fewer: each filters all 40,000 rows.
void BM_InspectorFilterKeystroke(benchmark::State& state) {
    Panel p;
    QLineEdit* field = p.panel.text_filter();
    bool longer = false;
    for (auto _ : state) {
        field->setText(longer ? "lighthouse k" : "lighthouse ");
        longer = !longer;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InspectorFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_InspectorNeedsReviewFilter(benchmark::State& state) {
    Panel p;
    QComboBox* status = p.panel.status_filter();
    const int review = status->findData(QString(REVIEW_FILTER));
    bool on = false;
    for (auto _ : state) {
        status->setCurrentIndex(on ? 0 : review);
        on = !on;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InspectorNeedsReviewFilter)->Unit(benchmark::kMillisecond);

// Match records changed without detail: the queue is re-read and every row announced as
// changed.
void BM_InspectorRefreshAfterEdit(benchmark::State& state) {
    Panel p;
    for (auto _ : state) {
        p.panel.refresh();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InspectorRefreshAfterEdit)->Unit(benchmark::kMillisecond);

// A clip edit (here a picture swap, in turn on clips all along the story): what rows show
// may change, no match record does. Timed without a text filter and with one, which also
// reads the rows' picture names.
void BM_InspectorRefreshAfterClipEdit(benchmark::State& state) {
    Project project = big();
    SceneMatcher matcher;
    InspectorPanel panel;
    panel.resize(1400, 320);
    panel.show();
    panel.set_matcher(&matcher);
    panel.set_project(&project);
    if (state.range(0)) panel.text_filter()->setText("png");
    QApplication::processEvents();
    size_t clip = 0;
    for (auto _ : state) {
        std::string& image = project.timeline.clips[clip].image;
        image = image == "swapped.png" ? project.scenes[clip].image : "swapped.png";
        panel.refresh_clips();
        QApplication::processEvents();
        clip = (clip + 7919) % project.timeline.clips.size();
    }
}
BENCHMARK(BM_InspectorRefreshAfterClipEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An override, an accept or their undo: one subtitle's match changed, under the "Needs
// review" filter so that the row may also leave or join the filtered table.
void BM_InspectorRefreshAfterMatchEdit(benchmark::State& state) {
    Panel p;
    QComboBox* status = p.panel.status_filter();
    status->setCurrentIndex(status->findData(QString(REVIEW_FILTER)));
    QApplication::processEvents();
    int subtitle = 0;
    for (auto _ : state) {
        p.panel.refresh_subtitle(subtitle);
        QApplication::processEvents();
        subtitle = (subtitle + 7919) % SUBTITLES;
    }
}
BENCHMARK(BM_InspectorRefreshAfterMatchEdit)->Unit(benchmark::kMillisecond);

void BM_SearchAfterDebounce(benchmark::State& state) {
    SearchPanel panel;
    panel.set_project(&big());
    panel.field()->blockSignals(true);
    bool longer = false;
    for (auto _ : state) {
        panel.field()->setText(longer ? "lighthouse k" : "lighthouse ");
        longer = !longer;
        panel.search();
    }
}
BENCHMARK(BM_SearchAfterDebounce)->Unit(benchmark::kMillisecond);

// With the scenes prepared once, as the inspector keeps them for its project.
void BM_ExplainSelectedRow(benchmark::State& state) {
    const SceneMatcher matcher;
    const Project& p = big();
    const SceneCandidates candidates(p.scenes);
    size_t row = 0;
    for (auto _ : state) {
        const Subtitle& sub = p.subtitles[row];
        benchmark::DoNotOptimize(
            explain_match(matcher, sub, p.scenes, candidates, p.match_for_subtitle(sub.index)));
        row = (row + 7919) % p.subtitles.size();
    }
}
BENCHMARK(BM_ExplainSelectedRow)->Unit(benchmark::kMillisecond);

// What the first explanation after opening a project adds.
void BM_PrepareSceneCandidates(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SceneCandidates(big().scenes));
}
BENCHMARK(BM_PrepareSceneCandidates)->Unit(benchmark::kMillisecond);

// Once per build: every confident match against every other scene.
void BM_CloseRunnerUps(benchmark::State& state) {
    const Project p =
        long_project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(find_close_runner_ups(p.subtitles, p.scenes, p.matches, 70.0));
}
BENCHMARK(BM_CloseRunnerUps)->Args({2000, 400})->Args({8000, 2000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vf

int main(int argc, char** argv) {
    return vf::bench::run_with_application(argc, argv);
}
