// Reading and writing CapCut documents: CapCut's compact form, byte for byte; refusal
// of anything that is not plain JSON; id style of clones; microsecond rounding.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "capcut/capcut_types.h"
#include "capcut/draft_entries.h"
#include "capcut/draft_json.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Each case parses the input with parse_json_document and expects dump_compact to give back
// exactly the second string; for example "1E2" comes back as "100.0" because it was read as a
// floating number, while "18446744073709551615" stays a whole number with no ".0".
TEST(CompactJson, WritesCapCutsForms) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // Member order kept; whole and floating numbers stay distinct.
        {R"({"b":1,"a":1.0,"c":0.0,"d":-0.0})", R"({"b":1,"a":1.0,"c":0.0,"d":-0.0})"},
        // Shortest round-trip digits; plain decimals in the everyday range.
        {"[1.0361442125127456,0.1,123456789.125,0.000001,100.0,10800000000.0]",
         "[1.0361442125127456,0.1,123456789.125,0.000001,100.0,10800000000.0]"},
        {"[1e-7,1.5e22,5e-324,1.7976931348623157e308,0.30000000000000004]",
         "[1e-7,1.5e22,5e-324,1.7976931348623157e308,0.30000000000000004]"},
        {"[1E2,2.50,0.10000000000000001]", "[100.0,2.5,0.1]"},
        {"[18446744073709551615,-9223372036854775808,0,-5]",
         "[18446744073709551615,-9223372036854775808,0,-5]"},
        // Whitespace dropped, raw UTF-8 kept, only quote, backslash and controls escaped.
        {"{ \"a\" : [ 1 , true , null ] ,\n \"b\" : {} }", R"({"a":[1,true,null],"b":{}})"},
        {R"(["\u00e9\/\u0001\t\"\\","Çalışma 中文"])",
         "[\"é/\\u0001\\t\\\"\\\\\",\"Çalışma 中文\"]"},
        {R"(["\b\f\n\r\u001f\u007f"])", "[\"\\b\\f\\n\\r\\u001f\x7f\"]"},
    };
    // Streaming c.in into the assertion puts the failing input into the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(dump_compact(parse_json_document(c.in, "x.json")), c.out) << c.in;
}

// Round trip over the real drafts: loading and then writing compactly must give the file's own
// bytes.
TEST(CompactJson, ReproducesEveryCompactDocumentCapCutWrote) {
    // Skips the test when no fixture folders can be found.
    VF_REQUIRE_CAPCUT_FIXTURES();
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(test::capcut_fixtures_dir())) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = test::read_file(entry.path());
        // A file that does not start with '{' is skipped too, so only JSON objects in one line are
        // compared.
        if (bytes.empty() || bytes.front() != '{' || bytes.find('\n') != std::string::npos)
            continue;  // side documents that are pretty-printed are not CapCut's compact form
        const Json doc = load_draft_json(entry.path());
        // EXPECT_TRUE with == keeps a failure message to the path, where EXPECT_EQ would print two
        // whole documents.
        EXPECT_TRUE(dump_compact(doc) == bytes) << entry.path();
        ++checked;
    }
    // Guards against the filter skipping every file, which would let the test pass with nothing
    // compared.
    EXPECT_GT(checked, 20);
}

TEST(CompactJson, SaveIsAtomicAndLeavesNoTemporaryFile) {
    TempFolder temp;
    const fs::path file = temp / "doc.json";
    test::write_file(file, "old content");
    // The "z" member written first and the 1.0 value must both survive saving.
    save_draft_json(file, Json::parse(R"({"z":1.0,"a":[]})"));
    EXPECT_EQ(test::read_file(file), R"({"z":1.0,"a":[]})");
    // The write must not leave its temporary "doc.json.tmp" sibling behind.
    EXPECT_FALSE(fs::exists(temp / "doc.json.tmp"));
    // A missing parent folder is reported as std::system_error, not as an AnalyzerError.
    EXPECT_THROW(save_draft_json(temp / "missing" / "doc.json", Json::object()), std::system_error);
}

TEST(LoadJson, RefusesWhatIsNotPlainJson) {
    // Every refusal message must begin with this text and end with ')', so the parser's own detail
    // sits inside the parentheses.
    const std::string plain =
        "Cannot read draft_info.json: the file is not plain JSON. Newer CapCut versions encrypt "
        "their drafts; this template looks encrypted or comes from an unsupported CapCut "
        "version. Use a template saved by a CapCut version that writes plain JSON. (";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}"},
        {"encrypted (Base64 text)", "eyJkcmFmdCI6ICJlbmNyeXB0ZWQifQ+/abc=="},
        {"truncated", R"({"tracks":[{"id":"A","segments":[)"},
        {"empty", ""},
        {"ill-formed UTF-8", "{\"a\":\"\xC3\x28\"}"},
        {"trailing garbage", "{}{}"},
        {"number overflow", "[1e400]"},
        {"deep nesting",
         std::string(MAX_JSON_DEPTH + 1, '[') + std::string(MAX_JSON_DEPTH + 1, ']')},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        test::write_file(temp / "draft_info.json", c.bytes);
        try {
            load_draft_json(temp / "draft_info.json");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const AnalyzerError& e) {
            const std::string message = e.what();
            // rfind with position 0 can only match at the start, so this is a starts-with check.
            EXPECT_EQ(message.rfind(plain, 0), 0u) << c.what << ": " << message;
            EXPECT_EQ(message.back(), ')') << c.what;
        }
    }
    // Nesting up to the limit is still a document.
    const std::string deep = std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']');
    // Exactly MAX_JSON_DEPTH levels must parse, so the limit is inclusive.
    EXPECT_NO_THROW(parse_json_document(deep, "x.json"));
}

// 100u << 20 is 104857600 bytes of '['; the message must name the depth limit, so it is the
// nesting check that refuses the file, not an end-of-input error.
TEST(LoadJson, HundredMegabytesOfNestingIsRefusedQuickly) {
    TempFolder temp;
    const fs::path file = temp / "draft_info.json";
    test::write_file(file, std::string(100u << 20, '['));
    try {
        load_draft_json(file);
        ADD_FAILURE() << "accepted";
    } catch (const AnalyzerError& e) {
        EXPECT_NE(std::string(e.what()).find("nesting deeper than"), std::string::npos);
    }
}

TEST(LoadJson, ReportsTheSystemsReasonWhenUnreadable) {
    TempFolder temp;
    try {
        load_draft_json(temp / "draft_meta_info.json");
        ADD_FAILURE();
    } catch (const AnalyzerError& e) {
        // The message names only the file, not its folder, followed by the system's text for the
        // error.
        EXPECT_STREQ(e.what(), "Cannot read draft_meta_info.json: No such file or directory");
    }
    // A folder whose name ends in ".json" must give the system's "Is a directory" reason.
    fs::create_directory(temp / "folder.json");
    try {
        load_draft_json(temp / "folder.json");
        ADD_FAILURE();
    } catch (const AnalyzerError& e) {
        EXPECT_STREQ(e.what(), "Cannot read folder.json: Is a directory");
    }
}

// The dashed pattern requires '4' as the first digit of the third group, the version-4 UUID form.
TEST(NewIdLike, CopiesDashesAndCase) {
    const std::regex dashed(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-4[0-9A-Fa-f]{3}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    const std::regex plain("[0-9A-Fa-f]{32}");
    struct Case {
        std::string prototype;
        bool dashes;
        bool upper;
    };
    // Digit-only prototypes such as "42" have no case and yield uppercase, an empty one yields the
    // dashed uppercase form, and "abc" yields 32 lowercase digits with no dashes.
    const Case cases[] = {
        {"", true, true},
        {"46d0aedb-14e5-4b3d-8e9c-74a96dc80928", true, false},
        {"46D0AEDB-14E5-4b3d-8E9C-74A96DC80928", true, true},  // Windows: mixed case
        {"46D0AEDB14E54B3D8E9C74A96DC80928", false, true},
        {"7211233301234567890", false, true},  // library ids: digits only
        {"42", false, true},
        {"abc", false, false},
    };
    for (const auto& c : cases) {
        const std::string id = new_id_like(c.prototype);
        EXPECT_TRUE(std::regex_match(id, c.dashes ? dashed : plain)) << c.prototype << " -> " << id;
        const bool has_lower = std::any_of(id.begin(), id.end(), [](char ch) {
            return std::islower(static_cast<unsigned char>(ch));
        });
        const bool has_upper = std::any_of(id.begin(), id.end(), [](char ch) {
            return std::isupper(static_cast<unsigned char>(ch));
        });
        // Together with the next check: an uppercase id has no lowercase letters and at least one
        // uppercase letter, and a lowercase id has no uppercase letters.
        EXPECT_EQ(c.upper, !has_lower) << c.prototype << " -> " << id;
        EXPECT_EQ(c.upper, has_upper) << c.prototype << " -> " << id;
        // Two calls with the same prototype must give different ids.
        EXPECT_NE(id, new_id_like(c.prototype));
    }
}

TEST(CloneEntry, RenewsOnlyTheTopLevelTextIdAndAppendsNewMembers) {
    const Json material = Json::parse(
        R"({"id":"46D0AEDB-14E5-4b3d-8E9C-74A96DC80928","path":"a.png","crop":{"id":"INNER"},"z":1.0})");
    // An override of an existing member ("path") keeps that member's place and takes the new
    // value, while a member the entry lacks ("extra") is appended after the last one.
    Json clone = clone_entry(material, Json{{"path", "b.png"}, {"extra", 2}});
    EXPECT_NE(clone["id"], material["id"]);
    // 36 characters is the dashed form, copied from the dashed prototype id.
    EXPECT_EQ(clone["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(clone["crop"]["id"], "INNER");
    // The text from "path" onwards shows the order: path in place, then crop and z as before, then
    // extra at the end.
    EXPECT_EQ(dump_compact(clone).substr(dump_compact(clone).find("\"path\"")),
              R"("path":"b.png","crop":{"id":"INNER"},"z":1.0,"extra":2})");
    clone["crop"]["id"] = "CHANGED";  // a deep copy shares nothing
    EXPECT_EQ(material["crop"]["id"], "INNER");

    // A numeric id is kept unchanged: only text ids are renewed.
    EXPECT_EQ(clone_entry(Json{{"id", 7}})["id"], 7);
    // An entry without an id gets none added.
    EXPECT_FALSE(clone_entry(Json{{"a", 1}}).contains("id"));
}

TEST(SecondsToUs, RoundsHalfToEven) {
    const std::pair<double, std::int64_t> cases[] = {
        {0.0, 0},           {0.0000025, 2},       {0.0000015, 2},   {0.0000005, 0},
        {1.5, 1500000},     {2.0000005, 2000000}, {-0.0000015, -2}, {12.3456789, 12345679},
        {1e300, INT64_MAX}, {std::nan(""), 0},
    };
    for (const auto& [seconds, us] : cases) EXPECT_EQ(seconds_to_us(seconds), us) << seconds;
}

}  // namespace
}  // namespace vf
