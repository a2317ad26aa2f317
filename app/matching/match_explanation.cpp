#include "matching/match_explanation.h"

#include <algorithm>
#include <unordered_set>

#include "matching/code_points.h"
#include "matching/common_words.h"
#include "matching/match_search.h"
#include "utils/text.h"

namespace vf {

namespace {

// Normalized text is already folded and collapsed: single blanks separate its words.
std::vector<std::string> words_of(std::string_view normalized) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < normalized.size()) {
        const size_t end = std::min(normalized.find(' ', pos), normalized.size());
        if (end > pos) words.emplace_back(normalized.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

std::vector<std::string> shared_words(std::string_view subtitle, std::string_view scene) {
    const std::vector<std::string> scene_words = words_of(scene);
    const std::unordered_set<std::string> in_scene(scene_words.begin(), scene_words.end());
    std::unordered_set<std::string> seen;
    std::vector<std::string> shared;
    for (std::string& word : words_of(subtitle))
        if (in_scene.count(word) && seen.insert(word).second) shared.push_back(std::move(word));
    return shared;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<SceneCandidates::Text> texts_of(const std::vector<Scene>& scenes) {
    std::vector<SceneCandidates::Text> texts;
    texts.reserve(scenes.size());
    for (const Scene& scene : scenes) texts.push_back({scene.number, scene.normalized});
    return texts;
}

}  // namespace

SceneCandidates::SceneCandidates(const std::vector<Scene>& scenes)
    : SceneCandidates(texts_of(scenes)) {}

SceneCandidates::SceneCandidates(const std::vector<Text>& scenes) {
    numbers_.reserve(scenes.size());
    texts_.reserve(scenes.size());
    for (const Text& scene : scenes) {
        if (scene.normalized.empty()) continue;
        numbers_.push_back(scene.number);
        texts_.emplace_back(decode_utf8(scene.normalized));
    }
    by_word_.reserve(texts_.size() * 2);
    for (size_t candidate = 0; candidate < texts_.size(); ++candidate) {
        const WordList& words = texts_[candidate].words;
        for (size_t k = 0; k < words.distinct_count(); ++k)
            by_word_[words.distinct_word(k)].push_back(candidate);
    }
}

const std::vector<size_t>* SceneCandidates::with_word(const std::string& word) const {
    return with_word(decode_utf8(word));
}

const std::vector<size_t>* SceneCandidates::with_word(std::u32string_view word) const {
    const auto it = by_word_.find(word);
    return it == by_word_.end() ? nullptr : &it->second;
}

namespace {

// Scenes sharing the most words with the subtitle first: they are the likely winners, and
// once the list is full its last score lets the scorers reject the rest early.
// The candidates sharing no word come last, marked so: the scorers need not compare
// their words with the subtitle's again.
struct SearchOrder {
    std::vector<size_t> candidates;
    size_t sharing = 0;  // how many of the first candidates share a word
};

SearchOrder search_order(const WordList& words, const SceneCandidates& candidates) {
    std::vector<unsigned> shared(candidates.size(), 0);
    SearchOrder order;
    order.candidates.reserve(candidates.size());
    for (size_t k = 0; k < words.distinct_count(); ++k) {
        const auto* list = candidates.with_word(words.distinct_word(k));
        if (!list) continue;
        for (size_t c : *list)
            if (shared[c]++ == 0) order.candidates.push_back(c);
    }
    std::sort(order.candidates.begin(), order.candidates.end(), [&](size_t a, size_t b) {
        return shared[a] != shared[b] ? shared[a] > shared[b] : a < b;
    });
    order.sharing = order.candidates.size();
    for (size_t c = 0; c < candidates.size(); ++c)
        if (shared[c] == 0) order.candidates.push_back(c);
    return order;
}

struct Ranked {
    size_t candidate;
    double score;
};

// Higher scores first; on equal scores the earlier scene, as the matcher prefers it.
bool ranks_before(const Ranked& a, const Ranked& b) {
    return a.score > b.score || (a.score == b.score && a.candidate < b.candidate);
}

}  // namespace

std::vector<RunnerUp> best_scenes(std::string_view subtitle_normalized,
                                  const SceneCandidates& candidates, std::optional<int> excluded,
                                  size_t count) {
    std::vector<RunnerUp> out;
    if (count == 0 || subtitle_normalized.empty()) return out;
    const match_detail::PreparedQuery query(decode_utf8(subtitle_normalized));
    std::vector<Ranked> best;
    const SearchOrder order = search_order(query.words, candidates);
    for (size_t k = 0; k < order.candidates.size(); ++k) {
        const size_t c = order.candidates[k];
        if (excluded && candidates.number(c) == *excluded) continue;
        const double floor = best.size() == count ? best.back().score : 0.0;
        const auto score =
            match_detail::composite_reaching(query, candidates.text(c), floor, k >= order.sharing);
        if (!score || *score <= 0.0) continue;
        const Ranked entry{c, *score};
        if (best.size() == count && !ranks_before(entry, best.back())) continue;
        best.insert(std::upper_bound(best.begin(), best.end(), entry, ranks_before), entry);
        if (best.size() > count) best.pop_back();
    }
    for (const Ranked& r : best) out.push_back({candidates.number(r.candidate), r.score});
    return out;
}

std::vector<RunnerUp> best_scenes(std::string_view subtitle_normalized,
                                  const std::vector<Scene>& scenes, std::optional<int> excluded,
                                  size_t count) {
    return best_scenes(subtitle_normalized, SceneCandidates(scenes), excluded, count);
}

namespace {

const Scene* scene_numbered(const std::vector<Scene>& scenes, std::optional<int> number) {
    if (!number) return nullptr;
    const auto it = std::find_if(scenes.begin(), scenes.end(),
                                 [&](const Scene& s) { return s.number == *number; });
    return it != scenes.end() ? &*it : nullptr;
}

}  // namespace

MatchExplanation explain_match(const SceneMatcher& matcher, const Subtitle& subtitle,
                               const std::vector<Scene>& scenes, const MatchResult* match,
                               size_t runners_up) {
    return explain_match(matcher, subtitle, scenes, SceneCandidates(scenes), match, runners_up);
}

MatchExplanation explain_match_pending(const SceneMatcher& matcher, const Subtitle& subtitle,
                                       const std::vector<Scene>& scenes, const MatchResult* match) {
    MatchExplanation out;
    out.runners_up_pending = true;
    const bool holds = match && (match->matched || match->manual);
    const Scene* scene = holds ? scene_numbered(scenes, match->scene_number) : nullptr;
    if (scene) {
        out.scene_number = scene->number;
        out.composite = matcher.composite_score(subtitle.normalized, scene->normalized);
        out.details = matcher.detail_scores(subtitle.normalized, scene->normalized);
        out.shared_words = shared_words(subtitle.normalized, scene->normalized);
        out.common_words_only = only_common_words(out.shared_words);
    } else if (match && match->scene_number) {
        out.best_text_scene = match->scene_number;
        out.dropped_out_of_order = match->scores.contains("pruned_nonmonotonic");
    }
    return out;
}

MatchExplanation explain_match(const SceneMatcher& matcher, const Subtitle& subtitle,
                               const std::vector<Scene>& scenes, const SceneCandidates& candidates,
                               const MatchResult* match, size_t runners_up) {
    MatchExplanation out = explain_match_pending(matcher, subtitle, scenes, match);
    out.runners_up_pending = false;
    out.runners_up = best_scenes(subtitle.normalized, candidates, out.scene_number, runners_up);
    for (RunnerUp& other : out.runners_up)
        if (const Scene* s = scene_numbered(scenes, other.scene_number))
            other.common_words_only =
                only_common_words(shared_words(subtitle.normalized, s->normalized));
    return out;
}

std::vector<TextSpan> shared_word_spans(std::string_view text,
                                        const std::vector<std::string>& words) {
    std::vector<TextSpan> spans;
    if (words.empty()) return spans;
    const std::unordered_set<std::string> wanted(words.begin(), words.end());
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        size_t end = pos;
        while (end < text.size() && !is_blank(text[end])) ++end;
        if (end == pos) break;
        // A written word may normalize to several ("don't" to "don t"); one shared
        // part is enough to mark it.
        for (const std::string& part : words_of(normalize_text(text.substr(pos, end - pos)))) {
            if (wanted.count(part)) {
                spans.push_back({pos, end - pos});
                break;
            }
        }
        pos = end;
    }
    return spans;
}

}  // namespace vf
