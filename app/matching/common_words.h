#pragma once
// Words that every text shares ("the", "and", "bir", "ve"): a match that rests on them
// alone says nothing about the content, so the explanation names it as weak.
#include <string>
#include <string_view>
#include <vector>

namespace vf {

// Whether a normalized word is one of the common English or Turkish words.
bool is_common_word(std::string_view normalized_word);
// True when every one of the words is common, an empty list included.
bool only_common_words(const std::vector<std::string>& normalized_words);

}  // namespace vf
