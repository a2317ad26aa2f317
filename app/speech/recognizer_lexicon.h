#pragma once
// Pronunciations for the words of a script: the engine's pronunciation dictionary first,
// then spelled-out numbers, then spelling rules for any word written in Latin letters
// (names, and Turkish or Polish words read by an English acoustic model).
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vf {

// The spelling conventions a script is read with. Stories outside English are
// recognized through the English acoustic model with pronunciations from their own
// spelling rules, since the English dictionary would read "w" or "go" the English way.
enum class ScriptLanguage { English, Turkish, Polish };

// Turkish or Polish when enough words carry letters only those alphabets have.
ScriptLanguage guess_language(const std::vector<std::string>& words);

class PronunciationDictionary {
public:
    // Reads a CMU-style dictionary ("word phones..." and "word(2) phones..." lines).
    // With a wanted set, only those words are kept. Throws std::runtime_error when the
    // file cannot be read.
    static PronunciationDictionary load(const std::string& path,
                                        const std::unordered_set<std::string>* wanted = nullptr);

    void add(const std::string& word, const std::string& phones);
    // The word's pronunciations in dictionary order; empty when it has none.
    const std::vector<std::string>& find(const std::string& word) const;
    size_t size() const { return entries_.size(); }

    // Pronunciations of a script token (lower-case word or number). English: dictionary
    // entries, else the number read in English words, else spelling rules. Turkish:
    // numbers read in Turkish, foreign-looking words also by the dictionary and English
    // spelling, then Turkish spelling. Polish: its spelling rules. Never empty for a token
    // with a letter or (English, Turkish) a number.
    std::vector<std::string> pronounce(const std::string& token,
                                       ScriptLanguage language = ScriptLanguage::English) const;

private:
    // The first pronunciations of the words one after another; empty when one is missing.
    std::string dictionary_phones(const std::vector<std::string>& words) const;
    std::vector<std::string> turkish_pronunciations(const std::string& token) const;

    std::unordered_map<std::string, std::vector<std::string>> entries_;
};

// English number names for a whole number written in digits: the cardinal form
// ("one thousand eight hundred eighty seven"), the form with "and", and for years the
// paired form ("eighteen eighty seven"). Empty for numbers beyond a billion.
std::vector<std::vector<std::string>> number_readings(const std::string& digits);

// Words (tokens) the readings of a number may use, to be looked up in the dictionary.
const std::vector<std::string>& number_words();

// A word of a Turkish story spelled the way of another language: letters or letter
// pairs Turkish never writes (Washington, Shakespeare) and none it alone has.
bool looks_foreign_in_turkish(const std::string& word);

// Phones (CMU set, no stress marks) from a word's spelling; empty when it has no letter.
std::string spelling_phones(const std::string& token,
                            ScriptLanguage language = ScriptLanguage::English);

}  // namespace vf
