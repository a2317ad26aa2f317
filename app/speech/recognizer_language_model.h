#pragma once
// A small bigram language model of a script, in the ARPA text format speech engines read.
#include <string>
#include <vector>

namespace vf {

// Each sentence is a list of words; "<s>" and "</s>" are added around it. Bigrams are
// discounted absolutely and back off to add-half smoothed unigrams, so every word may
// follow every other (narrators skip and repeat), but the script's order is favoured.
std::string bigram_arpa(const std::vector<std::vector<std::string>>& sentences,
                        double discount = 0.05);

}  // namespace vf
