/*
 * Tests same_path, path_below and path_compare_key. Each takes a windows flag that picks Windows
 * or POSIX rules, so both rule sets run on any build.
 */
#include "utils/path_rules.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

struct SameCase {
    const char* a;
    const char* b;
    bool windows;
    bool same;
};

// Both sets of rules run on every system: the flag, not the build, chooses them.
TEST(PathRules, SamePathTable) {
    // Under Windows rules, either slash separates, case folds including non-ASCII letters, and
    // repeated or trailing separators collapse. Letters are not stripped of accents, and a leading
    // double separator stays distinct from a single root. Under the other rules, case counts, a
    // backslash is an ordinary character, and relative and absolute paths differ.
    const SameCase cases[] = {
        {"C:\\Users\\A", "c:/users/a", true, true},
        {"C:\\Users\\A\\", "C:\\Users\\A", true, true},
        {"C:\\Users\\\\A", "C:/Users/A", true, true},
        {"C:\\Users\\A", "C:\\Users\\B", true, false},
        {"C:\\Users\\A", "D:\\Users\\A", true, false},
        {"C:\\Şablon\\Çay", "c:/şablon/çay", true, true},  // non-ASCII letters fold too
        {"C:\\Templates\\Ağaç", "C:\\Templates\\Agac", true, false},
        {"\\\\server\\share\\t", "//SERVER/share/t", true, true},
        {"\\\\server\\share\\t", "\\server\\share\\t", true, false},  // network path ≠ root
        {"/Users/a/Template", "/users/a/template", false, false},     // case counts elsewhere
        {"/home/a/t", "/home/a/t/", false, true},
        {"/home/a//t", "/home/a/t", false, true},
        {"/home/a\\t", "/home/a/t", false, false},  // a backslash is a character elsewhere
        {"/home/a/t", "home/a/t", false, false},
    };
    for (const SameCase& c : cases)
        EXPECT_EQ(same_path(c.a, c.b, c.windows), c.same)
            << c.a << " vs " << c.b << (c.windows ? " (windows)" : "");
}

struct BelowCase {
    const char* path;
    const char* folder;
    bool windows;
    std::optional<std::string> rest;
};

// The remainder uses forward slashes. The folder itself gives nothing. A match must end at a
// separator, so "Tpl2" is not below "Tpl".
TEST(PathRules, PathBelowTable) {
    const BelowCase cases[] = {
        {"C:/Users/A/Tpl/Resources/x.png", "c:\\users\\a\\tpl", true, "Resources/x.png"},
        {"C:\\Users\\A\\Tpl\\x.png", "C:\\Users\\A\\Tpl\\", true, "x.png"},
        {"C:\\Users\\A\\Tpl", "C:\\Users\\A\\Tpl", true, std::nullopt},  // the folder itself
        {"C:\\Users\\A\\Tpl2\\x", "C:\\Users\\A\\Tpl", true, std::nullopt},
        {"/home/a/tpl/media/x.png", "/home/a/tpl", false, "media/x.png"},
        {"/home/a/TPL/x.png", "/home/a/tpl", false, std::nullopt},
        {"/home/a/tpl2/x", "/home/a/tpl", false, std::nullopt},
        {"/home/a/tpl", "/home/a/tpl", false, std::nullopt},
        {"relative/x", "/home/a", false, std::nullopt},
    };
    for (const BelowCase& c : cases)
        EXPECT_EQ(path_below(c.path, c.folder, c.windows), c.rest)
            << c.path << " below " << c.folder << (c.windows ? " (windows)" : "");
}

// The Windows key is upper-cased, uses backslashes and drops the trailing separator, while the
// POSIX key only collapses separators.
TEST(PathRules, CompareKeyIsTheStoredFormNormalised) {
    EXPECT_EQ(path_compare_key("c:/users/a/", true), "C:\\USERS\\A");
    EXPECT_EQ(path_compare_key("/home/a//t/", false), "/home/a/t");
    EXPECT_EQ(path_compare_key("", true), "");
}

}  // namespace
}  // namespace vf
