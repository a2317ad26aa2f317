#pragma once
// Words a narrator may say beyond the story, for naming what was added: the most frequent
// words of a language. A general language model knowing every word hears a narrator's
// short aside no better and loads for seconds; the bundled models have none for Turkish.
#include <string>
#include <vector>

namespace vf {

// Frequent English words: discourse words narrators open or close a sentence with, and
// the most common function words, adverbs, adjectives and verb forms of storytelling.
const std::vector<std::string>& common_english_words();

// Frequent Turkish words: discourse words narrators open or close a sentence with, and
// the most common function words, adverbs, adjectives and verb forms of storytelling.
const std::vector<std::string>& common_turkish_words();

}  // namespace vf
