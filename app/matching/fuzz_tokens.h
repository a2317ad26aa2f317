#pragma once
// Words of a text for the token scorers: split on blanks, sorted by code points, and
// the set arithmetic between two such lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class WordList {
public:
    WordList() = default;
    explicit WordList(std::u32string_view text);

    // The sorted words, repeats kept, one blank between neighbours.
    const std::u32string& joined() const { return joined_; }
    size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    bool has_repeats() const { return distinct_.size() != words_.size(); }
    size_t distinct_count() const { return distinct_.size(); }
    // The distinct words joined with single blanks: their length.
    size_t distinct_length() const { return distinct_length_; }
    std::u32string_view distinct_word(size_t k) const { return word(distinct_[k]); }
    std::u32string_view word(size_t i) const {
        return std::u32string_view(joined_).substr(words_[i].start, words_[i].size);
    }

private:
    friend struct WordMerge;
    struct Word {
        uint32_t start = 0;
        uint32_t size = 0;
        uint64_t key = 0;  // the first three code points, for quick ordering
    };
    std::u32string joined_;
    std::vector<Word> words_;
    std::vector<uint32_t> distinct_;  // first position of every distinct word
    size_t distinct_length_ = 0;
};

// Sizes of the intersection and the two differences of the distinct words of two lists;
// `*_len` is the length of the list joined with single blanks (0 when empty).
struct WordSetSplit {
    size_t common_count = 0, only_a_count = 0, only_b_count = 0;
    size_t common_len = 0, only_a_len = 0, only_b_len = 0;
};

WordSetSplit split_word_sets(const WordList& a, const WordList& b);

// The split of two lists known to share no word, without comparing them.
WordSetSplit disjoint_split(const WordList& a, const WordList& b);

// True when the two lists share at least one word.
bool share_a_word(const WordList& a, const WordList& b);

// The distinct words of `a` that `b` does not hold, joined with single blanks.
std::u32string join_difference(const WordList& a, const WordList& b);

}  // namespace vf
