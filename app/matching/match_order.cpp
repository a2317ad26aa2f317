// The two passes that correct pure similarity with the story's order: dropping matches
// that fall back to an earlier scene, and finding first blocks for scenes that matched
// nothing or whose opening blocks were left unmatched.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "matching/code_points.h"
#include "matching/fuzz.h"
#include "matching/scene_matcher.h"

namespace vf {

namespace {

constexpr long long MANUAL_WEIGHT = 1000000000LL;
constexpr size_t HEAD_CHARS = 30;

size_t word_count(const std::string& text) {
    size_t count = 0;
    bool in_word = false;
    for (char c : text) {
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        if (!blank && !in_word) ++count;
        in_word = !blank;
    }
    return std::max<size_t>(1, count);
}

double round2(double v) {
    return round_decimals(v, 2);
}

// Lookups by subtitle index; the first record of an index wins.
struct BlockIndex {
    std::unordered_map<int, const Subtitle*> subtitles;
    std::unordered_map<int, MatchResult*> results;
    std::unordered_map<int, std::u32string> texts;
    int beyond_end = 0;

    BlockIndex(const std::vector<Subtitle>& subs, std::vector<MatchResult>& res) {
        for (const Subtitle& s : subs) {
            subtitles.try_emplace(s.index, &s);
            beyond_end = std::max(beyond_end, s.index + 1);
        }
        for (MatchResult& r : res) results.try_emplace(r.subtitle_index, &r);
    }
    MatchResult* result(int i) const {
        auto it = results.find(i);
        return it == results.end() ? nullptr : it->second;
    }
    const Subtitle* subtitle(int i) const {
        auto it = subtitles.find(i);
        return it == subtitles.end() ? nullptr : it->second;
    }
    // An unmatched block with a subtitle: what the rescue may take.
    bool free_block(int i) const {
        const MatchResult* r = result(i);
        return r && !r->matched && subtitle(i);
    }
    const std::u32string& text(int i) {
        auto it = texts.find(i);
        if (it == texts.end()) it = texts.emplace(i, decode_utf8(subtitle(i)->normalized)).first;
        return it->second;
    }
};

void assign_block(MatchResult& r, const Scene& scene, double score, const char* key) {
    r.scene_number = scene.number;
    r.image = scene.image;
    r.score = round2(score);
    r.scores.set(key, r.score);
    r.matched = true;
}

double partial(std::u32string_view a, std::u32string_view b) {
    return fuzz::partial_ratio(a, b);
}

std::u32string head_of(const std::u32string& text, size_t n) {
    return text.substr(0, n);
}
std::u32string tail_of(const std::u32string& text, size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

}  // namespace

namespace {

// Fenwick tree of prefix maxima: the heaviest chain ending at a rank up to r, the
// earliest such chain end on ties.
class ChainTree {
public:
    struct Entry {
        long long weight = 0;
        long long position = -1;
    };
    explicit ChainTree(size_t size) : nodes_(size + 1) {}

    Entry best_up_to(size_t rank) const {
        Entry best;
        for (size_t i = rank + 1; i > 0; i -= i & (~i + 1)) best = better(best, nodes_[i]);
        return best;
    }
    void offer(size_t rank, Entry entry) {
        for (size_t i = rank + 1; i < nodes_.size(); i += i & (~i + 1))
            nodes_[i] = better(nodes_[i], entry);
    }

private:
    static Entry better(const Entry& a, const Entry& b) {
        if (a.weight != b.weight) return a.weight > b.weight ? a : b;
        if (a.position < 0) return b;
        if (b.position < 0) return a;
        return a.position < b.position ? a : b;
    }
    std::vector<Entry> nodes_;
};

}  // namespace

int SceneMatcher::prune_nonmonotonic(const std::vector<Subtitle>& subtitles,
                                     std::vector<MatchResult>& results) const {
    std::unordered_map<int, size_t> words;
    for (const Subtitle& s : subtitles) words.try_emplace(s.index, word_count(s.normalized));
    std::vector<MatchResult*> taken;
    for (MatchResult& r : results)
        if (r.matched && r.scene_number) taken.push_back(&r);
    std::stable_sort(taken.begin(), taken.end(), [](const MatchResult* a, const MatchResult* b) {
        return a->subtitle_index < b->subtitle_index;
    });

    const size_t n = taken.size();
    std::vector<long long> best(n);
    std::vector<long long> pred(n, -1);
    // Heaviest chain of non-decreasing scene numbers in subtitle order. A prefix-maximum
    // tree over the scene numbers' ranks finds each block's best predecessor in
    // O(log n); among equally heavy predecessors the earliest wins.
    std::vector<int> ranks;
    ranks.reserve(n);
    for (const MatchResult* r : taken) ranks.push_back(*r->scene_number);
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    ChainTree tree(ranks.size());
    for (size_t i = 0; i < n; ++i) {
        long long weight = MANUAL_WEIGHT;
        if (!taken[i]->manual) {
            auto it = words.find(taken[i]->subtitle_index);
            weight = it == words.end() ? 1 : static_cast<long long>(it->second);
        }
        const size_t rank = static_cast<size_t>(
            std::lower_bound(ranks.begin(), ranks.end(), *taken[i]->scene_number) - ranks.begin());
        const ChainTree::Entry before = tree.best_up_to(rank);
        best[i] = before.weight + weight;
        pred[i] = before.weight > 0 ? before.position : -1;
        tree.offer(rank, {best[i], static_cast<long long>(i)});
    }
    std::vector<bool> in_chain(n, false);
    if (n > 0) {
        long long at = std::max_element(best.begin(), best.end()) - best.begin();
        for (; at >= 0; at = pred[static_cast<size_t>(at)])
            in_chain[static_cast<size_t>(at)] = true;
    }
    int dropped = 0;
    for (size_t i = 0; i < n; ++i) {
        if (in_chain[i] || taken[i]->manual) continue;
        taken[i]->matched = false;
        taken[i]->scores.set("pruned_nonmonotonic", taken[i]->score);
        ++dropped;
    }
    return dropped;
}

namespace {

// First block of every scene number that has a matched block.
std::map<int, int> first_blocks(const std::vector<MatchResult>& results) {
    std::map<int, int> first;
    for (const MatchResult& r : results) {
        if (!r.matched || !r.scene_number) continue;
        auto [it, fresh] = first.try_emplace(*r.scene_number, r.subtitle_index);
        if (!fresh) it->second = std::min(it->second, r.subtitle_index);
    }
    return first;
}

bool placeable(const Scene& s) {
    return !s.normalized.empty() && !s.image.empty();
}

struct RescueRun {
    const SceneMatcher& matcher;
    BlockIndex blocks;
    std::vector<const Scene*> order;  // ascending number, list order among equals
    std::map<int, int> first;
    std::set<int> initially_unplaced;
    std::set<int> rescued;

    // Step 1: a first block for scenes that have none, between the first blocks of the
    // scene numbers around it and after any scene rescued before it.
    void place_unplaced() {
        std::vector<int> keys, prefix_max, suffix_min;
        for (const auto& [number, block] : first) {
            keys.push_back(number);
            prefix_max.push_back(prefix_max.empty() ? block : std::max(prefix_max.back(), block));
        }
        suffix_min.resize(keys.size());
        for (size_t k = keys.size(); k-- > 0;)
            suffix_min[k] =
                k + 1 < keys.size() ? std::min(first[keys[k]], suffix_min[k + 1]) : first[keys[k]];
        int last_rescued = -1;
        for (const Scene* scene : order) {
            if (first.count(scene->number) || !placeable(*scene)) continue;
            const size_t below =
                std::lower_bound(keys.begin(), keys.end(), scene->number) - keys.begin();
            const size_t above =
                std::upper_bound(keys.begin(), keys.end(), scene->number) - keys.begin();
            const int lower = std::max(below > 0 ? prefix_max[below - 1] : -1, last_rescued);
            const int upper = above < keys.size() ? suffix_min[above] : blocks.beyond_end;
            if (upper <= lower + 1) continue;
            const int start = place_scene(*scene, lower, upper);
            if (start < 0) continue;
            first[scene->number] = start;
            last_rescued = std::max(last_rescued, start);
            rescued.insert(scene->number);
        }
    }

    // The block the scene starts at, or -1; the block gets the scene.
    int place_scene(const Scene& scene, int lower, int upper) {
        const std::u32string text = decode_utf8(scene.normalized);
        const fuzz::CachedScorer scorer(fuzz::Scorer::partial_ratio, text);
        double best = 0.0;
        int winner = -1;
        for (int i = lower + 1; i < upper; ++i) {
            if (!blocks.free_block(i)) continue;
            // Only a score above the best so far and at the threshold can win; a scorer
            // returns such a score exactly under a cutoff a little below it.
            const double cutoff = std::max(best, matcher.rescue_threshold) - 0.01;
            const std::u32string& own = blocks.text(i);
            double score = scorer.score(own, cutoff);
            if (blocks.subtitle(i + 1))
                score = std::max(score, scorer.score(own + U" " + blocks.text(i + 1), cutoff));
            if (blocks.subtitle(i - 1))
                score = std::max(score, scorer.score(blocks.text(i - 1) + U" " + own, cutoff));
            if (score > best) best = score, winner = i;
        }
        if (winner < 0 || best < matcher.rescue_threshold) return -1;
        int start = winner;
        const std::u32string head = head_of(text, HEAD_CHARS);
        if (winner + 1 < upper && blocks.free_block(winner + 1) &&
            partial(head, blocks.text(winner + 1)) > partial(head, blocks.text(winner)) + 5)
            start = winner + 1;
        assign_block(*blocks.result(start), scene, best, "rescued_partial");
        return start;
    }

    // Step 2: move each scene's start back over unmatched blocks that belong to its opening.
    void align_starts() {
        std::vector<int> keys;
        for (const auto& entry : first) keys.push_back(entry.first);
        int lower = -1;
        size_t passed = 0;
        for (const Scene* scene : order) {
            if (!first.count(scene->number) || !placeable(*scene)) continue;
            while (passed < keys.size() && keys[passed] < scene->number)
                lower = std::max(lower, first[keys[passed++]]);
            const Scene* previous = nullptr;
            if (passed > 0) previous = scene_numbered(keys[passed - 1]);
            walk_back(*scene, previous, lower);
        }
    }

    // The first scene of that number in list order: `order` is sorted by number and keeps
    // the list order among equals, so a binary search finds it. A story may hold hundreds
    // of thousands of scene headers; a scan here, once per scene, made the rescue
    // quadratic in them.
    const Scene* scene_numbered(int number) const {
        auto it = std::lower_bound(order.begin(), order.end(), number,
                                   [](const Scene* s, int n) { return s->number < n; });
        return it != order.end() && (*it)->number == number ? *it : nullptr;
    }

    // A short closing block of the previous scene ("and the cow") shares a few common
    // words with any text, so passing the threshold alone would pull it into this scene
    // and start the clip one block early. A block is taken only when it matches the
    // opening of this scene better than the closing of the scene before, both cut to the
    // length of the blocks walked so far.
    void walk_back(const Scene& scene, const Scene* previous, int lower) {
        const std::u32string text = decode_utf8(scene.normalized);
        const std::u32string head = head_of(text, HEAD_CHARS);
        const std::u32string before =
            previous ? decode_utf8(previous->normalized) : std::u32string();
        const fuzz::CachedScorer scorer(fuzz::Scorer::partial_ratio, text);
        size_t span = 0;
        for (int i = first[scene.number] - 1; i > lower; --i) {
            if (!blocks.free_block(i) || blocks.subtitle(i)->normalized.empty()) return;
            const std::u32string& own = blocks.text(i);
            const double score = std::max(scorer.score(own), partial(head, own));
            if (score < matcher.rescue_threshold) return;
            span += own.size() + (span > 0 ? 1 : 0);
            if (!before.empty()) {
                const size_t width = std::max(HEAD_CHARS, span);
                if (partial(head_of(text, width), own) <= partial(tail_of(before, width), own))
                    return;
            }
            assign_block(*blocks.result(i), scene, score, "rescued_start_align");
            first[scene.number] = i;
            if (initially_unplaced.count(scene.number)) rescued.insert(scene.number);
        }
    }
};

}  // namespace

int SceneMatcher::rescue(const std::vector<Subtitle>& subtitles, const std::vector<Scene>& scenes,
                         std::vector<MatchResult>& results) const {
    RescueRun run{*this, BlockIndex(subtitles, results), {}, first_blocks(results), {}, {}};
    for (const Scene& s : scenes) run.order.push_back(&s);
    std::stable_sort(run.order.begin(), run.order.end(),
                     [](const Scene* a, const Scene* b) { return a->number < b->number; });
    for (const Scene* s : run.order)
        if (!run.first.count(s->number)) run.initially_unplaced.insert(s->number);
    run.place_unplaced();
    run.align_starts();
    return static_cast<int>(run.rescued.size());
}

}  // namespace vf
