#pragma once
// A plain dynamic-programming reading of the five scorers, kept deliberately simple
// (full LCS table, every window scanned) to check the bit-parallel versions against.
#include <algorithm>
#include <string>
#include <vector>

namespace vf::oracle {

using Text = std::u32string;

inline size_t lcs(const Text& a, const Text& b) {
    std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

inline size_t indel(const Text& a, const Text& b) {
    return a.size() + b.size() - 2 * lcs(a, b);
}

inline double ratio(const Text& a, const Text& b, double c) {
    const size_t m = a.size() + b.size();
    const double f = m == 0 ? 1.0 : 1.0 - static_cast<double>(indel(a, b)) / static_cast<double>(m);
    return f >= c / 100.0 ? f * 100.0 : 0.0;
}

inline double percent(size_t d, size_t len, double c) {
    const double p =
        len == 0 ? 100.0 : 100.0 - (100.0 * static_cast<double>(d)) / static_cast<double>(len);
    return p >= c ? p : 0.0;
}

inline double partial_one_way(const Text& s, const Text& t, double c) {
    const size_t n = s.size(), h = t.size();
    double best = 0.0;
    if (h > n) {
        size_t dmin = SIZE_MAX;
        for (size_t k = 0; k + n < h; ++k) dmin = std::min(dmin, indel(s, t.substr(k, n)));
        if (dmin == 0) return 100.0;
        const double w = (1.0 - static_cast<double>(dmin) / static_cast<double>(2 * n)) * 100.0;
        if (w >= c) best = w;
    }
    for (size_t i = 1; i < n; ++i) best = std::max(best, ratio(s, t.substr(0, i), c));
    for (size_t i = h - n; i < h; ++i) {
        const double r = ratio(s, t.substr(i), c);
        if (r == 100.0) return 100.0;
        best = std::max(best, r);
    }
    return best;
}

inline double partial_ratio(Text a, Text b, double c) {
    if (a.size() > b.size()) std::swap(a, b);
    if (c > 100) return 0.0;
    if (a.empty()) return b.empty() ? 100.0 : 0.0;
    const double r = partial_one_way(a, b, c);
    if (a.size() == b.size() && r != 100.0) return std::max(r, partial_one_way(b, a, c));
    return r;
}

inline bool separator(char32_t ch) {
    return (ch >= 0x09 && ch <= 0x0D) || (ch >= 0x1C && ch <= 0x20) || ch == 0x85 || ch == 0xA0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

inline std::vector<Text> words(const Text& s) {
    std::vector<Text> out;
    Text cur;
    for (char32_t ch : s) {
        if (!separator(ch)) {
            cur.push_back(ch);
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    std::sort(out.begin(), out.end());
    return out;
}

inline Text join(const std::vector<Text>& w) {
    Text out;
    for (size_t i = 0; i < w.size(); ++i) out += (i ? U" " : U"") + w[i];
    return out;
}

inline std::vector<Text> dedupe(std::vector<Text> w) {
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
}

struct Split {
    std::vector<Text> a, b, common, only_a, only_b;
};

inline Split split(const Text& x, const Text& y) {
    Split s{words(x), words(y), {}, {}, {}};
    const auto da = dedupe(s.a), db = dedupe(s.b);
    std::set_intersection(da.begin(), da.end(), db.begin(), db.end(), std::back_inserter(s.common));
    std::set_difference(da.begin(), da.end(), db.begin(), db.end(), std::back_inserter(s.only_a));
    std::set_difference(db.begin(), db.end(), da.begin(), da.end(), std::back_inserter(s.only_b));
    return s;
}

inline double token_sort_ratio(const Text& a, const Text& b, double c) {
    if (c > 100) return 0.0;
    return ratio(join(words(a)), join(words(b)), c);
}

inline double set_part(const Split& s, double c) {
    const size_t ab = join(s.only_a).size(), ba = join(s.only_b).size();
    const size_t sect = join(s.common).size();
    const size_t g = sect > 0 ? 1 : 0;
    const size_t lab = sect + g + ab, lba = sect + g + ba;
    double best = percent(indel(join(s.only_a), join(s.only_b)), lab + lba, c);
    if (sect > 0) {
        best = std::max(best, percent(g + ab, sect + lab, c));
        best = std::max(best, percent(g + ba, sect + lba, c));
    }
    return best;
}

inline double token_set_ratio(const Text& a, const Text& b, double c) {
    if (c > 100) return 0.0;
    const Split s = split(a, b);
    if (s.a.empty() || s.b.empty()) return 0.0;
    if (!s.common.empty() && (s.only_a.empty() || s.only_b.empty())) return 100.0;
    return set_part(s, c);
}

inline double token_ratio(const Text& a, const Text& b, double c) {
    if (c > 100) return 0.0;
    const Split s = split(a, b);
    if (!s.common.empty() && (s.only_a.empty() || s.only_b.empty())) return 100.0;
    return std::max(ratio(join(s.a), join(s.b), c), set_part(s, c));
}

inline double partial_token_ratio(const Text& a, const Text& b, double c) {
    if (c > 100) return 0.0;
    const Split s = split(a, b);
    if (!s.common.empty()) return 100.0;
    const double q1 = partial_ratio(join(s.a), join(s.b), c);
    if (dedupe(s.a).size() == s.a.size() && dedupe(s.b).size() == s.b.size()) return q1;
    return std::max(q1, partial_ratio(join(s.only_a), join(s.only_b), std::max(c, q1)));
}

inline double wratio(const Text& a, const Text& b, double c) {
    if (c > 100) return 0.0;
    if (a.empty() || b.empty()) return 0.0;
    const double len_ratio = static_cast<double>(std::max(a.size(), b.size())) /
                             static_cast<double>(std::min(a.size(), b.size()));
    double end = ratio(a, b, c);
    if (len_ratio < 1.5) {
        const double c1 = std::max(c, end) / 0.95;
        return std::max(end, token_ratio(a, b, c1) * 0.95);
    }
    const double ps = len_ratio <= 8.0 ? 0.9 : 0.6;
    const double c1 = std::max(c, end) / ps;
    end = std::max(end, partial_ratio(a, b, c1) * ps);
    const double c2 = std::max(c1, end) / 0.95;
    return std::max(end, partial_token_ratio(a, b, c2) * 0.95 * ps);
}

}  // namespace vf::oracle
