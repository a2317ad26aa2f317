#include "speech/recognizer_language_model.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace vf {

std::string bigram_arpa(const std::vector<std::vector<std::string>>& sentences, double discount) {
    const std::string BOS = "<s>";
    const std::string EOS = "</s>";
    std::map<std::string, double> unigram_count;
    std::map<std::string, std::map<std::string, double>> bigram_count;
    double total = 0.0;
    for (const auto& sentence : sentences) {
        if (sentence.empty()) continue;
        std::string prev = BOS;
        for (const auto& word : sentence) {
            if (word == BOS || word == EOS)
                throw std::invalid_argument("reserved word in a sentence");
            unigram_count[word] += 1;
            bigram_count[prev][word] += 1;
            prev = word;
            total += 1;
        }
        unigram_count[EOS] += 1;
        bigram_count[prev][EOS] += 1;
        total += 1;
    }
    if (unigram_count.empty()) throw std::invalid_argument("no words for a language model");

    const double types = static_cast<double>(unigram_count.size());
    std::map<std::string, double> p_uni;
    for (const auto& [word, count] : unigram_count)
        p_uni[word] = (count + 0.5) / (total + 0.5 * types);

    std::map<std::string, double> backoff;
    size_t bigram_lines = 0;
    for (const auto& [history, followers] : bigram_count) {
        double history_count = 0.0;
        double seen_mass = 0.0;
        for (const auto& [word, count] : followers) {
            history_count += count;
            seen_mass += p_uni[word];
        }
        const double left = discount * static_cast<double>(followers.size()) / history_count;
        backoff[history] = seen_mass < 1.0 ? left / (1.0 - seen_mass) : 1.0;
        bigram_lines += followers.size();
    }

    auto log10p = [](double p) { return std::log10(p); };
    std::string out;
    out += "\\data\\\n";
    out += fmt::format("ngram 1={}\nngram 2={}\n\n\\1-grams:\n", unigram_count.size() + 1,
                       bigram_lines);
    out += fmt::format("-99.0000 {} {:.4f}\n", BOS, log10p(backoff[BOS]));
    for (const auto& [word, p] : p_uni) {
        if (word == EOS || !backoff.count(word))
            out += fmt::format("{:.4f} {}\n", log10p(p), word);
        else
            out += fmt::format("{:.4f} {} {:.4f}\n", log10p(p), word, log10p(backoff[word]));
    }
    out += "\n\\2-grams:\n";
    for (const auto& [history, followers] : bigram_count) {
        double history_count = 0.0;
        for (const auto& [word, count] : followers) history_count += count;
        for (const auto& [word, count] : followers)
            out += fmt::format("{:.4f} {} {}\n", log10p((count - discount) / history_count),
                               history, word);
    }
    out += "\n\\end\\\n";
    return out;
}

}  // namespace vf
