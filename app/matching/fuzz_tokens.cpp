#include "matching/fuzz_tokens.h"

#include <algorithm>

#include "matching/code_points.h"

namespace vf {

namespace {

// Orders like the words themselves: a word shorter than three code points is padded
// with zeros, and equal keys fall back to comparing the words.
uint64_t prefix_key(std::u32string_view w) {
    uint64_t key = 0;
    // Values beyond 21 bits (not code points) share the top key and compare in full.
    for (size_t i = 0; i < 3; ++i)
        key = (key << 21) | (i < w.size() ? std::min<uint64_t>(w[i], 0x1FFFFF) : 0);
    return key;
}

}  // namespace

WordList::WordList(std::u32string_view text) {
    std::vector<std::u32string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_word_separator(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !is_word_separator(text[i])) ++i;
        if (i > start) parts.push_back(text.substr(start, i - start));
    }
    std::sort(parts.begin(), parts.end());
    words_.reserve(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) joined_.push_back(U' ');
        if (k == 0 || parts[k] != parts[k - 1]) {
            distinct_length_ += parts[k].size() + (distinct_.empty() ? 0 : 1);
            distinct_.push_back(static_cast<uint32_t>(k));
        }
        words_.push_back({static_cast<uint32_t>(joined_.size()),
                          static_cast<uint32_t>(parts[k].size()), prefix_key(parts[k])});
        joined_ += parts[k];
    }
}

// Walks the distinct words of two lists in merge order.
struct WordMerge {
    template <typename Visit>
    static void run(const WordList& a, const WordList& b, Visit visit) {
        size_t i = 0, j = 0;
        const size_t na = a.distinct_.size(), nb = b.distinct_.size();
        while (i < na && j < nb) {
            const WordList::Word& x = a.words_[a.distinct_[i]];
            const WordList::Word& y = b.words_[b.distinct_[j]];
            int order;
            if (x.key != y.key) {
                order = x.key < y.key ? -1 : 1;
            } else {
                const int cmp = a.word(a.distinct_[i]).compare(b.word(b.distinct_[j]));
                order = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
            }
            if (order == 0) {
                if (!visit(a, a.distinct_[i], 0)) return;
                ++i, ++j;
            } else if (order < 0) {
                if (!visit(a, a.distinct_[i], -1)) return;
                ++i;
            } else {
                if (!visit(b, b.distinct_[j], 1)) return;
                ++j;
            }
        }
        for (; i < na; ++i)
            if (!visit(a, a.distinct_[i], -1)) return;
        for (; j < nb; ++j)
            if (!visit(b, b.distinct_[j], 1)) return;
    }
};

namespace {

void add_word(size_t& count, size_t& len, size_t word_len) {
    len += word_len + (count > 0 ? 1 : 0);
    ++count;
}

}  // namespace

WordSetSplit split_word_sets(const WordList& a, const WordList& b) {
    WordSetSplit s;
    // side: 0 in both, -1 only in a, 1 only in b.
    WordMerge::run(a, b, [&s](const WordList& list, size_t k, int side) {
        const size_t len = list.word(k).size();
        if (side == 0)
            add_word(s.common_count, s.common_len, len);
        else if (side < 0)
            add_word(s.only_a_count, s.only_a_len, len);
        else
            add_word(s.only_b_count, s.only_b_len, len);
        return true;
    });
    return s;
}

WordSetSplit disjoint_split(const WordList& a, const WordList& b) {
    WordSetSplit s;
    s.only_a_count = a.distinct_count();
    s.only_a_len = a.distinct_length();
    s.only_b_count = b.distinct_count();
    s.only_b_len = b.distinct_length();
    return s;
}

bool share_a_word(const WordList& a, const WordList& b) {
    bool shared = false;
    WordMerge::run(a, b, [&shared](const WordList&, size_t, int side) {
        shared = side == 0;
        return !shared;
    });
    return shared;
}

std::u32string join_difference(const WordList& a, const WordList& b) {
    std::u32string out;
    WordMerge::run(a, b, [&out](const WordList& list, size_t k, int side) {
        if (side >= 0) return true;
        if (!out.empty()) out.push_back(U' ');
        out += list.word(k);
        return true;
    });
    return out;
}

}  // namespace vf
