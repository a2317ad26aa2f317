#include "speech/recognizer_script.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace vf {
namespace {

bool is_apostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019' || c == u'\u02BC' || c == u'\u2018';
}

bool is_word_char(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

bool is_sentence_end(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026';
}

bool is_clause_end(QChar c) {
    return c == u',' || c == u';' || c == u':' || c == u'\u2014' || c == u'\u2013';
}

bool is_abbreviation(const QString& word) {
    static const QStringList LIST = {"mr", "mrs",  "ms", "dr",  "st", "jr",
                                     "sr", "prof", "vs", "etc", "no"};
    return LIST.contains(word.toLower());
}

bool joins_word(const QString& text, int at) {
    const QChar c = text[at];
    const QChar next = text[at + 1];
    if (is_apostrophe(c)) return is_word_char(next);
    return (c == u'.' || c == u',') && at > 0 && text[at - 1].isDigit() && next.isDigit();
}

struct Word {
    int begin;
    int end;
    QString token;
};

std::vector<Word> find_words(const QString& text) {
    std::vector<Word> words;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        if (!is_word_char(text[i])) {
            ++i;
            continue;
        }
        int j = i;
        // An apostrophe between word characters belongs to the word (don't, O'Neil), and
        // so does a separator between digits (3,5 and 1.500 are one number).
        while (j < n && (is_word_char(text[j]) || (j + 1 < n && joins_word(text, j)))) ++j;
        QString token = text.mid(i, j - i).toLower();
        // Lower-casing the Turkish dotted capital leaves a combining dot after the i.
        token.remove(QChar(0x0307));
        for (auto& c : token)
            if (is_apostrophe(c)) c = u'\'';
        words.push_back({i, j, token});
        i = j;
    }
    return words;
}

// Character positions where a sentence ends (exclusive).
std::vector<int> sentence_ends(const QString& text, const std::vector<Word>& words) {
    std::vector<int> ends;
    const int n = static_cast<int>(text.size());
    size_t w = 0;
    for (int i = 0; i < n; ++i) {
        while (w < words.size() && words[w].end <= i) ++w;
        const QChar c = text[i];
        if (c == u'\n') {
            ends.push_back(i);
            continue;
        }
        if (!is_sentence_end(c)) continue;
        const bool next_blank = i + 1 >= n || text[i + 1].isSpace() || text[i + 1] == u'"' ||
                                text[i + 1] == u'\u201D' || is_sentence_end(text[i + 1]);
        if (!next_blank || (i + 1 < n && is_sentence_end(text[i + 1]))) continue;
        const bool after_abbreviation =
            c == u'.' && w > 0 && words[w - 1].end == i && is_abbreviation(words[w - 1].token);
        if (after_abbreviation) continue;
        int end = i + 1;
        while (end < n && (text[end] == u'"' || text[end] == u'\u201D' || text[end] == u'\''))
            ++end;
        ends.push_back(end);
    }
    ends.push_back(n);
    return ends;
}

QString clean(const QString& text) {
    return text.simplified();
}

// Splits [begin, end) of the text into pieces of at most max_chars where possible.
std::vector<std::pair<int, int>> split_sentence(const QString& text, int begin, int end,
                                                const std::vector<Word>& words, int max_chars) {
    if (clean(text.mid(begin, end - begin)).size() <= max_chars) return {{begin, end}};
    // Clauses end after , ; : and dashes.
    std::vector<std::pair<int, int>> clauses;
    int start = begin;
    for (int i = begin; i < end; ++i)
        if (is_clause_end(text[i]) && i + 1 < end && text[i + 1].isSpace()) {
            clauses.push_back({start, i + 1});
            start = i + 1;
        }
    clauses.push_back({start, end});

    std::vector<std::pair<int, int>> pieces;
    for (const auto& clause : clauses) {
        if (!pieces.empty() &&
            clean(text.mid(pieces.back().first, clause.second - pieces.back().first)).size() <=
                max_chars)
            pieces.back().second = clause.second;
        else
            pieces.push_back(clause);
    }
    // A clause still too long is cut between words into parts of similar length.
    std::vector<std::pair<int, int>> out;
    for (const auto& [a, b] : pieces) {
        const int length = static_cast<int>(clean(text.mid(a, b - a)).size());
        if (length <= max_chars) {
            out.push_back({a, b});
            continue;
        }
        const int parts = (length + max_chars - 1) / max_chars;
        const double target = static_cast<double>(b - a) / parts;
        int from = a;
        for (int p = 1; p < parts; ++p) {
            const double want = a + target * p;
            int best = -1;
            for (const auto& w : words)
                if (w.begin > from && w.begin < b &&
                    (best < 0 || std::fabs(w.begin - want) < std::fabs(best - want)))
                    best = w.begin;
            if (best < 0) break;
            out.push_back({from, best});
            from = best;
        }
        out.push_back({from, b});
    }
    return out;
}

WordRange words_in(const std::vector<Word>& words, int begin, int end) {
    WordRange r;
    r.first =
        static_cast<size_t>(std::lower_bound(words.begin(), words.end(), begin,
                                             [](const Word& w, int pos) { return w.begin < pos; }) -
                            words.begin());
    size_t last = r.first;
    while (last < words.size() && words[last].begin < end) ++last;
    r.count = last - r.first;
    return r;
}

}  // namespace

ScriptText parse_script(const std::string& text_utf8, int max_chars) {
    QString text = QString::fromUtf8(text_utf8.data(), static_cast<qsizetype>(text_utf8.size()));
    text.replace(u'\r', u'\n');
    const auto words = find_words(text);
    ScriptText script;
    for (const auto& w : words) script.words.push_back(w.token.toStdString());

    int begin = 0;
    for (const int end : sentence_ends(text, words)) {
        const WordRange sentence = words_in(words, begin, end);
        if (sentence.count > 0) {
            script.sentences.push_back(sentence);
            for (const auto& [a, b] : split_sentence(text, begin, end, words, max_chars)) {
                const WordRange range = words_in(words, a, b);
                if (range.count == 0) continue;
                script.pieces.push_back({clean(text.mid(a, b - a)).toStdString(), range});
            }
        }
        begin = end;
    }
    return script;
}

double reading_length(const ScriptText& script, size_t from, size_t to) {
    double n = 0.0;
    for (size_t k = from; k < to; ++k) n += static_cast<double>(script.words[k].size()) + 1.0;
    return n;
}

}  // namespace vf
