// partial_ratio: the best ratio of the shorter string against every alignment with the
// longer one. Prefixes and suffixes come from one bit-parallel pass each; the full-length
// inner windows are scanned with passes that run on past the window, because the LCS of
// the needle with a longer stretch bounds every window inside that stretch.
#include <algorithm>
#include <utility>
#include <vector>

#include "matching/fuzz_core.h"
#include "matching/fuzz_scores.h"

namespace vf::fuzz::detail {

namespace {

// The bit-vector state of a needle of W blocks. The unused high bits stay set, so the
// LCS grows exactly when the addition carries out of the top block.
template <size_t W>
struct FixedState {
    uint64_t v[W];
    explicit FixedState(size_t) { reset(); }
    static constexpr size_t words() { return W; }
    void reset() {
        for (size_t w = 0; w < W; ++w) v[w] = ~uint64_t{0};
    }
    size_t step(const uint64_t* masks) {
        uint64_t carry = 0;
        for (size_t w = 0; w < W; ++w) {
            const uint64_t x = v[w];
            const uint64_t u = x & masks[w];
            uint64_t sum = x + u;
            uint64_t out = sum < x;
            sum += carry;
            out |= sum < carry;
            carry = out;
            v[w] = sum | (x - u);
        }
        return carry;
    }
};

// The same for needles of any length.
struct DynamicState {
    std::vector<uint64_t> v;
    explicit DynamicState(size_t words) : v(words, ~uint64_t{0}) {}
    size_t words() const { return v.size(); }
    void reset() { std::fill(v.begin(), v.end(), ~uint64_t{0}); }
    size_t step(const uint64_t* masks) {
        uint64_t carry = 0;
        for (size_t w = 0; w < v.size(); ++w) {
            const uint64_t x = v[w];
            const uint64_t u = x & masks[w];
            uint64_t sum = x + u;
            uint64_t out = sum < x;
            sum += carry;
            out |= sum < carry;
            carry = out;
            v[w] = sum | (x - u);
        }
        return carry;
    }
};

// Masks of every character of `text` against the pattern, W words per character.
const uint64_t* masks_of(const PatternMasks& pm, std::u32string_view text,
                         std::vector<uint64_t>& buf) {
    const size_t words = pm.words();
    buf.resize(text.size() * words);
    uint64_t* out = buf.data();
    const uint64_t* latin = pm.latin_rows();
    if (words == 1) {
        for (char32_t c : text) *out++ = c < 256 ? latin[c] : pm.first_word(c);
        return buf.data();
    }
    for (char32_t c : text) {
        const uint64_t* row = c < 256 ? latin + static_cast<size_t>(c) * words : pm.row(c);
        for (size_t w = 0; w < words; ++w) *out++ = row[w];
    }
    return buf.data();
}

// A candidate alignment as LCS over total length, compared exactly: 2*lcs/len decides the
// order of the scores, so only the best one needs its floating-point score.
struct Candidate {
    size_t lcs = 0, len = 1;
    bool beats(size_t l, size_t m) const { return l * len > lcs * m; }
};

// One scan over the window starts [k, end). A pass from start k keeps reading past its
// window: while the LCS of the stretch read so far stays at or below the best, no window
// inside the stretch can beat it, so the next pass starts at the first window not covered.
template <typename State>
class WindowCursor {
public:
    WindowCursor(size_t words, size_t start, size_t end) : state_(words), end_(end) {
        restart(start);
    }
    bool active() const { return active_; }

    // Reads one character; false when the needle matched a window completely.
    bool advance(const uint64_t* masks, size_t n, size_t h, size_t& best) {
        lcs_ += state_.step(masks + e_ * state_.words());
        ++e_;
        const size_t read = e_ - k_;
        if (read < n) return true;
        if (read == n) {
            if (lcs_ > best) {
                best = lcs_;
                if (best == n) return false;
            }
            next_ = k_ + 1;
        } else if (lcs_ > best) {
            restart(next_);
            return true;
        } else {
            next_ = e_ + 1 - n;
        }
        if (next_ >= end_)
            active_ = false;
        else if (e_ >= h)
            restart(next_);
        return true;
    }

private:
    void restart(size_t k) {
        k_ = e_ = k;
        state_.reset();
        lcs_ = 0;
        active_ = k < end_;
    }

    State state_;
    size_t end_;
    size_t k_ = 0, e_ = 0, next_ = 0, lcs_ = 0;
    bool active_ = true;
};

// Largest LCS over the inner windows (starts 0 .. count-1) when it exceeds `floor`,
// otherwise `floor`. Two cursors over the halves of the range run in lockstep so that
// their dependency chains overlap.
template <typename State>
size_t best_inner_window(const uint64_t* masks, size_t words, size_t n, size_t h, size_t count,
                         size_t floor) {
    size_t best = floor;
    const size_t mid = count / 2;
    WindowCursor<State> low(words, 0, mid), high(words, mid, count);
    while (low.active() && high.active()) {
        if (!low.advance(masks, n, h, best) || !high.advance(masks, n, h, best)) return n;
    }
    while (low.active())
        if (!low.advance(masks, n, h, best)) return n;
    while (high.active())
        if (!high.advance(masks, n, h, best)) return n;
    return best;
}

// The most characters any stretch of `hay` as long as the needle shares with it, counted
// with multiplicity: a bound on the LCS of every window, prefix and suffix.
size_t best_window_overlap(const Needle& needle, std::u32string_view hay) {
    const size_t n = needle.text.size();
    // What the window may still take of each character before it holds more than the
    // needle: a character counts while its room is positive.
    thread_local std::vector<int32_t> room;
    room.assign(needle.room.begin(), needle.room.end());
    int32_t* left = room.data();
    const auto slot = [&](char32_t c) {
        return c < 256 ? static_cast<size_t>(c) + 1
                       : static_cast<size_t>(needle.forward.symbol(c) + 1);
    };
    size_t shared = 0;
    for (size_t i = 0; i < n; ++i) shared += left[slot(hay[i])]-- > 0;
    size_t best = shared;
    for (size_t i = n; i < hay.size(); ++i) {
        shared += left[slot(hay[i])]-- > 0;
        shared -= ++left[slot(hay[i - n])] > 0;
        best = std::max(best, shared);
    }
    return best;
}

// One direction: needle no longer than hay, both non-empty, cutoff at most 100.
template <typename State>
double partial_directed(const Needle& needle, std::u32string_view hay, double cutoff) {
    const size_t n = needle.text.size();
    const size_t h = hay.size();
    // The best score short of a whole match is a prefix or suffix one character short
    // (2n-2 of 2n-1 characters in common). Above it only the needle itself, found in the
    // hay, passes: a search for it answers.
    const double short_of_whole = fraction_of(1, 2 * n - 1);
    if (short_of_whole < cutoff / 100.0 - 1e-12 && short_of_whole * 100.0 < cutoff - 1e-9)
        return hay.find(needle.text) != std::u32string_view::npos ? 100.0 : 0.0;
    // With a high cutoff most pairs fail on character counts alone: a candidate sharing
    // at most `o` characters scores at most 200 o / (n + o).
    if (cutoff >= 75.0) {
        const size_t o = best_window_overlap(needle, hay);
        if (200.0 * static_cast<double>(o) / static_cast<double>(n + o) < cutoff - 1e-9) return 0.0;
    }
    const size_t words = needle.forward.words();
    thread_local std::vector<uint64_t> forward_buf;
    const uint64_t* forward = masks_of(needle.forward, hay, forward_buf);

    // Prefixes and suffixes: for a given LCS the shortest candidate scores highest, so
    // only the lengths where the LCS grows are candidates.
    Candidate ends;
    {
        // Suffixes hay[h-len .. h), len = 1 .. n, read from the end against the reversed needle.
        State state(words);
        size_t lcs = 0;
        for (size_t len = 1; len <= n; ++len) {
            if (!state.step(needle.backward.row(hay[h - len]))) continue;
            if (++lcs == n && len == n) return 100.0;
            if (ends.beats(lcs, n + len)) ends = {lcs, n + len};
        }
    }
    {
        // Prefixes hay[0 .. len), len = 1 .. n-1.
        State state(words);
        size_t lcs = 0;
        for (size_t len = 1; len < n; ++len) {
            if (!state.step(forward + (len - 1) * words)) continue;
            ++lcs;
            if (ends.beats(lcs, n + len)) ends = {lcs, n + len};
        }
    }
    const double best =
        ends.lcs > 0 ? fraction_score(ends.len - 2 * ends.lcs, ends.len, cutoff) : 0.0;
    if (h == n) return best;

    // Inner windows count only when their value reaches the cutoff (a percent test)
    // and only matter when it beats what the ends gave.
    const size_t m = 2 * n;
    const auto useful = [&](size_t lcs) {
        const double w = fraction_of(m - 2 * lcs, m) * 100.0;
        return w >= cutoff && w > best;
    };
    const size_t need = smallest_passing_lcs(static_cast<double>(n) * cutoff / 100.0, n, useful);
    if (need > n) return best;
    const size_t lcs = best_inner_window<State>(forward, words, n, h, h - n, need - 1);
    if (lcs == n) return 100.0;
    return lcs >= need ? fraction_of(m - 2 * lcs, m) * 100.0 : best;
}

double partial_one_way(const Needle& needle, std::u32string_view hay, double cutoff) {
    switch (needle.forward.words()) {
        case 1:
            return partial_directed<FixedState<1>>(needle, hay, cutoff);
        case 2:
            return partial_directed<FixedState<2>>(needle, hay, cutoff);
        case 3:
            return partial_directed<FixedState<3>>(needle, hay, cutoff);
        case 4:
            return partial_directed<FixedState<4>>(needle, hay, cutoff);
        default:
            return partial_directed<DynamicState>(needle, hay, cutoff);
    }
}

}  // namespace

double partial_ratio_with(const Needle& a, std::u32string_view b, double cutoff) {
    if (cutoff > 100.0) return 0.0;
    const size_t la = a.text.size();
    const size_t lb = b.size();
    if (la == 0 || lb == 0) return la == lb ? 100.0 : 0.0;
    if (la < lb) return partial_one_way(a, b, cutoff);
    thread_local Needle other;
    other.assign(b);
    if (lb < la) return partial_one_way(other, a.text, cutoff);
    const double forward = partial_one_way(a, b, cutoff);
    if (forward == 100.0) return forward;
    return std::max(forward, partial_one_way(other, a.text, cutoff));
}

double partial_ratio_plain(std::u32string_view a, std::u32string_view b, double cutoff) {
    if (a.size() > b.size()) std::swap(a, b);
    const Needle needle(a);
    return partial_ratio_with(needle, b, cutoff);
}

}  // namespace vf::fuzz::detail
