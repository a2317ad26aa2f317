/*
 * Turns numbers written in digits into the words a narrator says for them. Turkish readings are
 * built here from digit tables and scale words, with a decimal part read after "virgül" or "nokta"
 * and an apostrophe suffix fused onto the last word by vowel harmony. turkish_numbers_read_aloud
 * scans free text for such tokens and swaps each one for its reading. English ordinals, decades
 * and decimals take their base words from number_readings and then reshape the last word. All
 * state lives in constant tables and static compiled patterns.
 */
#include "speech/number_reading.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "speech/recognizer_lexicon.h"

namespace vf {
namespace {

const char* const TR_ONES[] = {"",    "bir",  "iki",  "üç",    "dört",
                               "beş", "altı", "yedi", "sekiz", "dokuz"};
const char* const TR_TENS[] = {"",     "on",     "yirmi",  "otuz",   "kırk",
                               "elli", "altmış", "yetmiş", "seksen", "doksan"};

// Appends the words for 0 to 999, and nothing for zero, so callers say "sıfır" themselves. "yüz"
// stands alone for 100 to 199 and takes a multiplier from 200 up: 345 gives "üç yüz kırk beş", 110
// gives "yüz on". n must stay below 1000 because TR_ONES is indexed by n / 100.
void turkish_below_thousand(int n, QStringList& out) {
    if (n >= 100) {
        if (n / 100 > 1) out << QString::fromUtf8(TR_ONES[n / 100]);
        out << QString::fromUtf8("yüz");
    }
    if (n % 100 >= 10) out << QString::fromUtf8(TR_TENS[n % 100 / 10]);
    if (n % 10) out << QString::fromUtf8(TR_ONES[n % 10]);
}

// Peels scales from the largest down, so each count is below 1000 when n is under a trillion. For
// 1952, "bin" has count 1 and is said bare, and the remainder 952 gives "dokuz yüz elli iki". For
// 2000000 the result is "iki milyon".
QStringList turkish_words(long long n) {
    if (n == 0) return {QString::fromUtf8("sıfır")};
    QStringList out;
    static const std::pair<long long, const char*> SCALES[] = {
        {1000000000LL, "milyar"}, {1000000LL, "milyon"}, {1000LL, "bin"}};
    for (const auto& [scale, name] : SCALES) {
        if (n < scale) continue;
        const int count = static_cast<int>(n / scale);
        // "bin", not "bir bin"; the larger scales keep their "bir".
        if (count > 1 || scale != 1000) turkish_below_thousand(count, out);
        out << QString::fromUtf8(name);
        n %= scale;
    }
    turkish_below_thousand(static_cast<int>(n), out);
    return out;
}

bool is_turkish_vowel(QChar c) {
    return QStringLiteral("aeıioöuüâîû").contains(c);
}

// The high vowel a suffix takes after a word, by the word's last vowel (vowel harmony).
QChar high_vowel_after(const QString& word) {
    // Scans from the end for the last vowel: "iki" gives 'i', "dört" gives 'ü', "altı" gives 'ı'.
    // A word with no vowel falls back to 'i'.
    for (qsizetype i = word.size(); i-- > 0;) {
        const QChar c = word[i];
        if (QStringLiteral("aıâ").contains(c)) return u'ı';
        if (QStringLiteral("eiî").contains(c)) return u'i';
        if (QStringLiteral("ouû").contains(c)) return u'u';
        if (QStringLiteral("öü").contains(c)) return u'ü';
    }
    return u'i';
}

// "dört" softens to "dörd" before a vowel, as every Turkish reader says it.
QString stem_before_vowel(const QString& word) {
    return word == QString::fromUtf8("dört") ? QString::fromUtf8("dörd") : word;
}

// Joins a written suffix to the number's last spoken word. Ordinal endings are often
// written short ("2'nci", "3'ncü"); they are said in full, with the harmony vowel.
QString with_suffix(const QString& word, const QString& suffix) {
    // Matches an optional high vowel, "nc" and a high vowel, and keeps any further ending in group
    // 1. The written vowels are dropped and rebuilt from the number's own word: "iki" with "nci"
    // gives "ikinci", "üç" with "ncü" takes a linking 'ü' after the consonant and gives "üçüncü",
    // and "dört" gives "dördüncü".
    static const QRegularExpression ORDINAL(QString::fromUtf8("^[ıiuü]?nc[ıiuü](.*)$"));
    if (const auto m = ORDINAL.match(suffix); m.hasMatch()) {
        const QString stem = stem_before_vowel(word);
        const QChar v = high_vowel_after(stem);
        const QString linker = is_turkish_vowel(stem.back()) ? QString() : QString(v);
        return stem + linker + "nc" + v + m.captured(1);
    }
    // A suffix starting with a vowel softens "dört" ("dörde"). Any other suffix is joined
    // verbatim: "iki" with "de" gives "ikide".
    if (!suffix.isEmpty() && is_turkish_vowel(suffix.front()))
        return stem_before_vowel(word) + suffix;
    return word + suffix;
}

// Digits read after a decimal separator: leading zeros one by one, then the rest whole.
QStringList turkish_fraction(const QString& digits) {
    QStringList out;
    qsizetype i = 0;
    // The i + 1 bound always leaves the last digit for the whole reading, so "05" gives "sıfır
    // beş", "00" gives "sıfır sıfır" and "25" gives "yirmi beş".
    while (i + 1 < digits.size() && digits[i] == u'0') {
        out << QString::fromUtf8("sıfır");
        ++i;
    }
    out << turkish_words(digits.mid(i).toLongLong());
    return out;
}

const char* const EN_ORDINAL_EXCEPTIONS[][2] = {
    {"one", "first"},    {"two", "second"}, {"three", "third"},   {"five", "fifth"},
    {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};

// The exception table is checked first. Otherwise a final 'y' becomes "ieth" ("twenty" gives
// "twentieth") and anything else takes "th" ("four" gives "fourth").
std::string english_ordinal(const std::string& word) {
    for (const auto& [cardinal, ordinal] : EN_ORDINAL_EXCEPTIONS)
        if (word == cardinal) return ordinal;
    if (word.ends_with('y')) return word.substr(0, word.size() - 1) + "ieth";
    return word + "th";
}

std::string english_plural(const std::string& word) {
    // "seventy" gives "seventies", "ten" gives "tens".
    if (word.ends_with('y')) return word.substr(0, word.size() - 1) + "ies";
    return word + "s";
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

// The one-trillion bound keeps every scale count below 1000, as turkish_words needs. Negative
// numbers give an empty string.
std::string turkish_cardinal(long long n) {
    if (n < 0 || n >= 1000000000000LL) return {};
    return turkish_words(n).join(u' ').toStdString();
}

std::vector<std::string> turkish_number_readings(const std::string& token) {
    // Group 1 tries dotted thousands before plain digits, so "1.500" reads "bin beş yüz". "3.5"
    // cannot be thousands and becomes digits "3" with the decimal ".5", giving "üç nokta beş".
    // Group 4 is a letter suffix after an apostrophe.
    static const QRegularExpression NUMBER(
        QString::fromUtf8("^(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:([,.])(\\d+))?(?:'(\\p{L}+))?$"));
    const auto m =
        NUMBER.match(QString::fromUtf8(token.data(), static_cast<qsizetype>(token.size())));
    if (!m.hasMatch()) return {};
    QString whole = m.captured(1);
    whole.remove(u'.');
    // Twelve digits is the most turkish_words can take below a trillion.
    if (whole.size() > 12) return {};
    QStringList words = turkish_words(whole.toLongLong());
    if (m.hasCaptured(3)) {
        words << QString::fromUtf8(m.captured(2) == "," ? "virgül" : "nokta");
        words << turkish_fraction(m.captured(3));
    }
    // The suffix is lowercased and joined to the last spoken word: "1952'de" gives "bin dokuz yüz
    // elli ikide". A match always yields exactly one reading.
    if (m.hasCaptured(4)) words.back() = with_suffix(words.back(), m.captured(4).toLower());
    return {words.join(u' ').toStdString()};
}

std::string turkish_numbers_read_aloud(const std::string& text) {
    const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const auto is_word_char = [](QChar c) { return c.isLetterOrNumber(); };
    QString out;
    qsizetype i = 0;
    while (i < in.size()) {
        if (!in[i].isDigit()) {
            out += in[i++];
            continue;
        }
        // A number runs on through digits, letters and the marks that join them
        // ("1.500", "2,5", "1952'de"); a mark not followed by a word character ends it.
        qsizetype end = i;
        while (end < in.size()) {
            const QChar c = in[end];
            // A mark only joins when a word character follows it. In "1.500, " the dot stays
            // inside the number and the comma ends it. The curly apostrophe is accepted here and
            // made straight before parsing.
            const bool joins = (c == u'.' || c == u',' || c == u'\'' || c == u'\u2019') &&
                               end + 1 < in.size() && is_word_char(in[end + 1]);
            if (!is_word_char(c) && !joins) break;
            ++end;
        }
        // A digit inside a word ("A4") is not a number of its own.
        const bool inside_word = i > 0 && in[i - 1].isLetter();
        QString token = in.mid(i, end - i);
        token.replace(u'\u2019', u'\'');
        const auto readings =
            inside_word ? std::vector<std::string>{} : turkish_number_readings(token.toStdString());
        // A token with no reading, such as "3km", is copied from the input unchanged, so a curly
        // apostrophe survives.
        out += readings.empty() ? in.mid(i, end - i) : QString::fromStdString(readings.front());
        i = end;
    }
    return out.toStdString();
}

std::vector<std::string> english_number_readings(const std::string& token) {
    // One of the three endings is required, so plain digits never match here. An ordinal's written
    // ending is not checked: the ordinal comes from the last word's own form.
    static const QRegularExpression FORM("^(\\d+)(?:(st|nd|rd|th)|'?(s)|\\.(\\d+))$");
    const auto m = FORM.match(QString::fromStdString(token));
    if (!m.hasMatch()) return {};
    // The first reading of the digits is used for ordinals and decimals, and the last for decades.
    const auto readings = number_readings(m.captured(1).toStdString());
    if (readings.empty()) return {};
    std::vector<std::string> out;
    if (m.hasCaptured(2)) {
        auto words = readings.front();
        words.back() = english_ordinal(words.back());
        out.push_back(joined(words));
    } else if (m.hasCaptured(3)) {
        // Decades read the year's way: "1970s" is "nineteen seventies".
        auto words = readings.back();
        words.back() = english_plural(words.back());
        out.push_back(joined(words));
    } else {
        std::vector<std::string> words = readings.front();
        words.emplace_back("point");
        // Each decimal digit is read on its own: "3.14" gives the words for 3, then "point", then
        // the first word for "1" and for "4".
        for (const QChar d : m.captured(4))
            words.push_back(number_readings(std::string(1, d.toLatin1())).front().front());
        out.push_back(joined(words));
    }
    return out;
}

}  // namespace vf
