// Every value of the reference score tables, compared exactly: a difference in the last
// bit of a score is what flips a cutoff decision elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "matching/code_points.h"
#include "matching/fuzz.h"
#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using fuzz::Scorer;

fs::path tables_dir() {
    if (const char* dir = std::getenv("VF_FUZZ_TABLES_DIR"); dir && *dir) return fs::path(dir);
    return test::data_dir() / "fuzz";
}

std::string unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out.push_back(field[i]);
            continue;
        }
        const char next = field[++i];
        out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
    }
    return out;
}

// Rows end at LF only: some strings hold U+2028 and the like.
std::vector<std::vector<std::string>> read_table(const fs::path& path) {
    const std::string bytes = test::read_file(path);
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    bool header = true;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            fields.push_back(unescape(line.substr(start, tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

const std::map<std::string, Scorer>& scorer_names() {
    static const std::map<std::string, Scorer> names{{"ratio", Scorer::ratio},
                                                     {"partial_ratio", Scorer::partial_ratio},
                                                     {"token_sort_ratio", Scorer::token_sort_ratio},
                                                     {"token_set_ratio", Scorer::token_set_ratio},
                                                     {"WRatio", Scorer::wratio}};
    return names;
}

std::string describe(const std::string& scorer, const std::string& a, const std::string& b,
                     double cutoff, double expected, double got) {
    std::ostringstream out;
    out.precision(17);
    out << scorer << "(\"" << a << "\", \"" << b << "\", " << cutoff << "): expected " << expected
        << ", got " << got << "\n";
    return out.str();
}

// Each pair is scored through the plain function and through a cached query.
void check(Scorer scorer, const std::string& name, const std::string& a, const std::string& b,
           double cutoff, double expected, size_t& failures, std::string& report) {
    const std::u32string ua = decode_utf8(a);
    const std::u32string ub = decode_utf8(b);
    const double plain = fuzz::score(scorer, ua, ub, cutoff);
    const double cached = fuzz::CachedScorer(scorer, ua).score(fuzz::PreparedText(ub), cutoff);
    for (double got : {plain, cached}) {
        if (got == expected) continue;
        if (++failures <= 20) report += describe(name, a, b, cutoff, expected, got);
    }
}

TEST(fuzz_conformance, ScoresWithoutCutoff) {
    const auto rows = read_table(tables_dir() / "scores.tsv");
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string> columns{"ratio", "partial_ratio", "token_sort_ratio",
                                           "token_set_ratio", "WRatio"};
    size_t failures = 0;
    std::string report;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 7u);
        for (size_t k = 0; k < columns.size(); ++k)
            check(scorer_names().at(columns[k]), columns[k], row[0], row[1], 0.0,
                  number(row[2 + k]), failures, report);
    }
    EXPECT_EQ(failures, 0u) << report;
}

TEST(fuzz_conformance, ScoresWithCutoff) {
    const auto rows = read_table(tables_dir() / "cutoffs.tsv");
    ASSERT_FALSE(rows.empty());
    size_t failures = 0;
    std::string report;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        check(scorer_names().at(row[0]), row[0], row[1], row[2], number(row[3]), number(row[4]),
              failures, report);
    }
    EXPECT_EQ(failures, 0u) << report;
}

}  // namespace
}  // namespace vf
