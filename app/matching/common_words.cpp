#include "matching/common_words.h"

#include <algorithm>
#include <unordered_set>

#include "utils/text.h"

namespace vf {

namespace {

// Written as a reader would; each is normalized like the texts it is compared with
// (folded case, no diacritics).
constexpr const char* COMMON_WORDS[] = {
    // English
    "a", "an", "the", "and", "or", "but", "of", "to", "in", "on", "at", "by", "for", "with", "from",
    "into", "over", "as", "is", "was", "are", "were", "be", "been", "it", "its", "he", "she", "his",
    "her", "him", "they", "them", "their", "we", "our", "you", "your", "i", "my", "me", "this",
    "that", "these", "those", "there", "then", "than", "so", "not", "no", "all", "had", "has",
    "have", "do", "did", "s", "t",
    // Turkish
    "ve", "bir", "bu", "şu", "o", "da", "de", "ki", "mi", "mı", "ile", "için", "gibi", "çok",
    "daha", "en", "ne", "ama", "veya", "her", "onu", "ona", "onun", "ben", "sen", "biz", "siz",
    "onlar", "kadar", "sonra", "önce", "diye"};

const std::unordered_set<std::string>& common_words() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set;
        for (const char* word : COMMON_WORDS) set.insert(normalize_text(word));
        return set;
    }();
    return words;
}

}  // namespace

bool is_common_word(std::string_view normalized_word) {
    return common_words().count(std::string(normalized_word)) > 0;
}

bool only_common_words(const std::vector<std::string>& normalized_words) {
    return std::all_of(normalized_words.begin(), normalized_words.end(),
                       [](const std::string& word) { return is_common_word(word); });
}

}  // namespace vf
