#include "speech/recognizer_lexicon.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "speech/number_reading.h"
#include "utils/text.h"

namespace vf {
namespace {

const char* const ONES[] = {"zero",    "one",     "two",       "three",    "four",
                            "five",    "six",     "seven",     "eight",    "nine",
                            "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                            "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const TENS[] = {"",      "",      "twenty",  "thirty", "forty",
                            "fifty", "sixty", "seventy", "eighty", "ninety"};

void below_hundred(int n, std::vector<std::string>& out) {
    if (n < 20) {
        out.emplace_back(ONES[n]);
        return;
    }
    out.emplace_back(TENS[n / 10]);
    if (n % 10) out.emplace_back(ONES[n % 10]);
}

void below_thousand(int n, bool with_and, std::vector<std::string>& out) {
    if (n >= 100) {
        out.emplace_back(ONES[n / 100]);
        out.emplace_back("hundred");
        if (n % 100 && with_and) out.emplace_back("and");
    }
    if (n % 100 || n < 100) below_hundred(n % 100, out);
}

std::vector<std::string> cardinal(long long n, bool with_and) {
    std::vector<std::string> out;
    if (n == 0) return {"zero"};
    static const std::pair<long long, const char*> SCALES[] = {
        {1000000000LL, "billion"}, {1000000LL, "million"}, {1000LL, "thousand"}};
    for (const auto& [scale, name] : SCALES) {
        if (n >= scale) {
            below_thousand(static_cast<int>(n / scale), with_and, out);
            out.emplace_back(name);
            n %= scale;
        }
    }
    if (n) {
        if (with_and && !out.empty() && n < 100) out.emplace_back("and");
        below_thousand(static_cast<int>(n), with_and, out);
    }
    return out;
}

using Spelling = std::pair<const char16_t*, const char*>;

// Spellings and their CMU phones, longest first where they overlap. For English words
// outside the dictionary (mostly names) vowels take their continental values; marked
// letters of other Latin alphabets map to their nearest English sound.
const Spelling GENERIC[] = {
    {u"tch", "CH"}, {u"sch", "SH"}, {u"sh", "SH"},  {u"ch", "CH"}, {u"th", "TH"}, {u"ph", "F"},
    {u"ck", "K"},   {u"ng", "NG"},  {u"qu", "K W"}, {u"wh", "W"},  {u"gh", "G"},  {u"ee", "IY"},
    {u"oo", "UW"},  {u"ou", "AW"},  {u"ai", "AY"},  {u"ay", "EY"}, {u"ei", "EY"}, {u"ie", "IY"},
    {u"au", "AW"},  {u"oi", "OY"},  {u"oy", "OY"},  {u"ç", "CH"},  {u"ş", "SH"},  {u"ś", "SH"},
    {u"ć", "CH"},   {u"č", "CH"},   {u"š", "SH"},   {u"ž", "ZH"},  {u"ż", "ZH"},  {u"ź", "ZH"},
    {u"ğ", ""},     {u"ı", "AH"},   {u"ö", "ER"},   {u"ü", "UW"},  {u"ł", "W"},   {u"ą", "AO N"},
    {u"ę", "EH N"}, {u"ó", "UW"},   {u"ñ", "N Y"},  {u"ä", "EH"},  {u"é", "EY"},  {u"í", "IY"},
    {u"ú", "UW"},   {u"ß", "S"},    {u"a", "AA"},   {u"b", "B"},   {u"c", "K"},   {u"d", "D"},
    {u"e", "EH"},   {u"f", "F"},    {u"g", "G"},    {u"h", "HH"},  {u"i", "IY"},  {u"j", "JH"},
    {u"k", "K"},    {u"l", "L"},    {u"m", "M"},    {u"n", "N"},   {u"o", "OW"},  {u"p", "P"},
    {u"q", "K"},    {u"r", "R"},    {u"s", "S"},    {u"t", "T"},   {u"u", "UW"},  {u"v", "V"},
    {u"w", "W"},    {u"x", "K S"},  {u"y", "Y"},    {u"z", "Z"},
};

// The circumflex after k and g marks a palatal consonant (kâğıt, rüzgâr, mahkûm).
const Spelling TURKISH[] = {
    {u"kâ", "K Y AA"}, {u"gâ", "G Y AA"}, {u"kû", "K Y UW"}, {u"gû", "G Y UW"}, {u"ç", "CH"},
    {u"ş", "SH"},      {u"ğ", ""},        {u"ı", "AH"},      {u"ö", "ER"},      {u"ü", "UW"},
    {u"â", "AA"},      {u"î", "IY"},      {u"û", "UW"},      {u"a", "AA"},      {u"b", "B"},
    {u"c", "JH"},      {u"d", "D"},       {u"e", "EH"},      {u"f", "F"},       {u"g", "G"},
    {u"h", "HH"},      {u"i", "IY"},      {u"j", "ZH"},      {u"k", "K"},       {u"l", "L"},
    {u"m", "M"},       {u"n", "N"},       {u"o", "OW"},      {u"p", "P"},       {u"q", "K"},
    {u"r", "R"},       {u"s", "S"},       {u"t", "T"},       {u"u", "UW"},      {u"v", "V"},
    {u"w", "V"},       {u"x", "K S"},     {u"y", "Y"},       {u"z", "Z"},
};

// Polish softening spellings (ci, si, zi, ni, dzi) keep the i as a vowel only before a
// consonant or at the end; see polish_vowel_i.
const Spelling POLISH[] = {
    {u"dzi", "JH"}, {u"dż", "JH"},  {u"dź", "JH"}, {u"ch", "HH"}, {u"cz", "CH"}, {u"sz", "SH"},
    {u"rz", "ZH"},  {u"dz", "D Z"}, {u"ci", "CH"}, {u"si", "SH"}, {u"zi", "ZH"}, {u"ni", "N Y"},
    {u"ą", "AO N"}, {u"ę", "EH N"}, {u"ć", "CH"},  {u"ł", "W"},   {u"ń", "N Y"}, {u"ó", "UW"},
    {u"ś", "SH"},   {u"ź", "ZH"},   {u"ż", "ZH"},  {u"a", "AA"},  {u"b", "B"},   {u"c", "T S"},
    {u"d", "D"},    {u"e", "EH"},   {u"f", "F"},   {u"g", "G"},   {u"h", "HH"},  {u"i", "IY"},
    {u"j", "Y"},    {u"k", "K"},    {u"l", "L"},   {u"m", "M"},   {u"n", "N"},   {u"o", "AO"},
    {u"p", "P"},    {u"q", "K"},    {u"r", "R"},   {u"s", "S"},   {u"t", "T"},   {u"u", "UW"},
    {u"v", "V"},    {u"w", "V"},    {u"x", "K S"}, {u"y", "IH"},  {u"z", "Z"},
};

std::span<const Spelling> spellings_for(ScriptLanguage language) {
    switch (language) {
        case ScriptLanguage::Turkish:
            return TURKISH;
        case ScriptLanguage::Polish:
            return POLISH;
        default:
            return GENERIC;
    }
}

void add_unique(std::vector<std::string>& list, const std::string& phones) {
    if (!phones.empty() && std::find(list.begin(), list.end(), phones) == list.end())
        list.push_back(phones);
}

std::vector<std::string> split(const std::string& words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool is_vowel_letter(QChar c) {
    return QStringLiteral("aeiouyąęóöüı").contains(c);
}

// Lower-case letters; marked letters without a spelling of their own lose their marks.
QString spelling_letters(const std::string& token, std::span<const Spelling> table) {
    const QString word =
        QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size())).toLower();
    QString out;
    for (const QChar ch : word) {
        if (!ch.isLetter()) continue;
        bool own_sound = false;
        for (const auto& [spelling, phones] : table)
            if (spelling[1] == 0 && ch.unicode() == spelling[0]) own_sound = true;
        out += own_sound ? QString(ch)
                         : QString::fromStdString(remove_diacritics(QString(ch).toStdString()));
    }
    return out;
}

}  // namespace

PronunciationDictionary PronunciationDictionary::load(
    const std::string& path, const std::unordered_set<std::string>* wanted) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("Cannot read the pronunciation dictionary " + path);
    PronunciationDictionary dict;
    std::string line;
    while (std::getline(in, line)) {
        const size_t gap = line.find(' ');
        if (gap == std::string::npos || gap == 0) continue;
        std::string word = line.substr(0, gap);
        if (const size_t paren = word.find('('); paren != std::string::npos && paren > 0)
            word.resize(paren);
        if (wanted && !wanted->count(word)) continue;
        const size_t phones = line.find_first_not_of(' ', gap);
        if (phones == std::string::npos) continue;
        dict.add(word, line.substr(phones));
    }
    return dict;
}

void PronunciationDictionary::add(const std::string& word, const std::string& phones) {
    auto& list = entries_[word];
    for (const auto& p : list)
        if (p == phones) return;
    list.push_back(phones);
}

const std::vector<std::string>& PronunciationDictionary::find(const std::string& word) const {
    static const std::vector<std::string> NONE;
    const auto it = entries_.find(word);
    return it == entries_.end() ? NONE : it->second;
}

std::vector<std::string> PronunciationDictionary::pronounce(const std::string& token,
                                                            ScriptLanguage language) const {
    std::vector<std::string> out;
    if (language == ScriptLanguage::Turkish) return turkish_pronunciations(token);
    if (language != ScriptLanguage::English) {
        add_unique(out, spelling_phones(token, language));
        return out;
    }
    if (const auto& known = find(token); !known.empty()) return known;
    auto readings = number_readings(token);
    for (const auto& reading : english_number_readings(token)) readings.push_back(split(reading));
    for (const auto& reading : readings) add_unique(out, dictionary_phones(reading));
    if (!out.empty()) return out;
    add_unique(out, spelling_phones(token));
    return out;
}

std::string PronunciationDictionary::dictionary_phones(
    const std::vector<std::string>& words) const {
    std::string phones;
    for (const auto& word : words) {
        const auto& p = find(word);
        if (p.empty()) return {};
        phones += (phones.empty() ? "" : " ") + p.front();
    }
    return phones;
}

// A Turkish story reads numbers in Turkish and its own words by Turkish spelling; names
// and loanwords spelled the foreign way ("Washington'da") are offered both ways, since
// narrators say some the English way and others as a Turkish reader spells them out.
std::vector<std::string> PronunciationDictionary::turkish_pronunciations(
    const std::string& token) const {
    std::vector<std::string> out;
    for (const auto& reading : turkish_number_readings(token)) {
        std::string phones;
        for (const auto& word : split(reading))
            phones += (phones.empty() ? "" : " ") + spelling_phones(word, ScriptLanguage::Turkish);
        add_unique(out, phones);
    }
    if (!out.empty()) return out;
    const size_t apostrophe = token.find('\'');
    const std::string base = token.substr(0, apostrophe);
    const std::string suffix =
        apostrophe == std::string::npos
            ? ""
            : spelling_phones(token.substr(apostrophe + 1), ScriptLanguage::Turkish);
    const auto with_suffix = [&](const std::string& phones) {
        return phones.empty() || suffix.empty() ? phones : phones + " " + suffix;
    };
    if (looks_foreign_in_turkish(base)) {
        for (const auto& known : find(base)) add_unique(out, with_suffix(known));
        add_unique(out, with_suffix(spelling_phones(base)));
    }
    add_unique(out, spelling_phones(token, ScriptLanguage::Turkish));
    return out;
}

std::vector<std::vector<std::string>> number_readings(const std::string& digits) {
    if (digits.empty() || digits.size() > 10) return {};
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    const long long n = std::stoll(digits);
    if (n > 1999999999LL) return {};
    std::vector<std::vector<std::string>> out = {cardinal(n, false)};
    if (auto with_and = cardinal(n, true); with_and != out.front())
        out.push_back(std::move(with_and));
    // Years are read in pairs: 1887 "eighteen eighty seven", 2024 "twenty twenty four".
    if (digits.size() == 4 && n >= 1100 && n % 1000 >= 10 && n % 100 != 0) {
        std::vector<std::string> year;
        below_hundred(static_cast<int>(n / 100), year);
        if (n % 100 < 10) year.emplace_back("oh");
        below_hundred(static_cast<int>(n % 100), year);
        out.push_back(std::move(year));
    }
    return out;
}

const std::vector<std::string>& number_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w(std::begin(ONES), std::end(ONES));
        for (int i = 2; i < 10; ++i) w.emplace_back(TENS[i]);
        for (const char* extra : {"hundred", "thousand", "million", "billion", "and", "oh", "point",
                                  "hundreds", "thousands"})
            w.emplace_back(extra);
        // The last words of ordinals and decades, as english_number_readings forms them.
        const auto last_word = [](const std::string& token) {
            const auto words = split(english_number_readings(token).front());
            return words.back();
        };
        for (int n = 1; n < 20; ++n) w.push_back(last_word(std::to_string(n) + "th"));
        for (int n = 1; n < 10; ++n) {
            w.push_back(last_word(std::to_string(n * 10) + "th"));
            w.push_back(last_word("19" + std::to_string(n * 10) + "s"));
        }
        for (const char* extra : {"hundredth", "thousandth", "millionth"}) w.emplace_back(extra);
        return w;
    }();
    return words;
}

std::string spelling_phones(const std::string& token, ScriptLanguage language) {
    const auto table = spellings_for(language);
    const QString letters = spelling_letters(token, table);
    std::vector<std::string> phones;
    auto add = [&phones](const std::string& p) {
        // A doubled letter is one sound.
        if (!p.empty() && (phones.empty() || phones.back() != p)) phones.push_back(p);
    };
    for (qsizetype i = 0; i < letters.size();) {
        bool matched = false;
        for (const auto& [spelling, sound] : table) {
            const QString s = QString::fromUtf16(spelling);
            if (letters.mid(i, s.size()) != s) continue;
            const qsizetype next = i + s.size();
            std::string p = sound;
            if (language != ScriptLanguage::Polish && p == "Y" && next == letters.size() && i > 0)
                p = "IY";  // a final y sounds like "ee"
            add(p);
            if (language == ScriptLanguage::Polish && s.size() > 1 && s.endsWith(u'i') &&
                (next == letters.size() || !is_vowel_letter(letters[next])))
                add("IY");
            i = next;
            matched = true;
            break;
        }
        if (!matched) ++i;  // a letter outside the Latin alphabets
    }
    std::string out;
    for (const auto& p : phones) out += (out.empty() ? "" : " ") + p;
    return out;
}

bool looks_foreign_in_turkish(const std::string& word) {
    const QString w = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).toLower();
    if (w.isEmpty() || w.contains(QRegularExpression(QString::fromUtf8("[çğıöşüâîû\\d]"))))
        return false;
    // Letters and letter pairs Turkish spelling never uses, and a final y after a
    // consonant (Kennedy, Henry).
    static const QRegularExpression FOREIGN("[wxq]|sh|ch|th|ph|ck|oo|ee|gh|[^aeiou]y$");
    return w.contains(FOREIGN);
}

ScriptLanguage guess_language(const std::vector<std::string>& words) {
    const QString TURKISH_ONLY = QStringLiteral("ğış");
    const QString POLISH_ONLY = QStringLiteral("ąęłńśźżć");
    size_t turkish = 0;
    size_t polish = 0;
    for (const auto& w : words) {
        const QString word = QString::fromStdString(w);
        if (std::any_of(word.begin(), word.end(),
                        [&](QChar c) { return TURKISH_ONLY.contains(c); }))
            ++turkish;
        if (std::any_of(word.begin(), word.end(), [&](QChar c) { return POLISH_ONLY.contains(c); }))
            ++polish;
    }
    const size_t needed = std::max<size_t>(2, words.size() / 50);
    if (turkish >= needed && turkish >= polish) return ScriptLanguage::Turkish;
    if (polish >= needed) return ScriptLanguage::Polish;
    return ScriptLanguage::English;
}

}  // namespace vf
