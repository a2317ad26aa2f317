// Heard words written compactly for tests: "word@start-end" or "word@start-end:confidence"
// (a word without a confidence counts as sure, as words of a script pass do).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "speech/recognizer.h"

namespace vf::test {

inline std::vector<RecognizedWord> heard_words(const std::string& text) {
    std::vector<RecognizedWord> out;
    std::istringstream in(text);
    for (std::string token; in >> token;) {
        const size_t at = token.find('@');
        const size_t dash = token.find('-', at);
        const size_t colon = token.find(':', dash);
        RecognizedWord word{token.substr(0, at), std::stod(token.substr(at + 1, dash - at - 1)),
                            std::stod(token.substr(dash + 1, colon - dash - 1))};
        if (colon != std::string::npos) word.confidence = std::stod(token.substr(colon + 1));
        out.push_back(word);
    }
    return out;
}

}  // namespace vf::test
