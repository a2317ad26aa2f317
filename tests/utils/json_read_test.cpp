/*
 * Tests read_json, which returns a value together with a JsonProblem. The default leniency is
 * strict, and LOOSE allows numbers from text, truncated fractions, truthy booleans and scalars as
 * text. take_json writes into its target only when the member reads, and json_member returns null
 * for absent members or non-objects.
 */
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vf {
namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;
using P = JsonProblem;

// With Text::scalars, numbers and booleans can become text but arrays cannot.
constexpr JsonLeniency LOOSE{.numbers_from_text = true,
                             .truncate_fractions = true,
                             .truthy_booleans = true,
                             .text = JsonLeniency::Text::scalars};

// Each row gives the expected value and problem under both the default leniency and LOOSE.
struct WholeCase {
    Json value;
    std::optional<std::int64_t> strict;  // default leniency
    P strict_problem;
    std::optional<std::int64_t> loose;  // LOOSE
    P loose_problem;
};

// 9223372036854775808.0 is 2^63, one past the int64 maximum, so it is out of range, while -2^63 is
// exactly INT64_MIN and fits. NaN and infinities are reported as not_whole. LOOSE truncates toward
// zero (-2.7 becomes -2), but text must be a whole number: "2.5", hex and a 20-digit string are
// unreadable_text.
TEST(JsonRead, WholeNumbersAreRangeCheckedBeforeAnyCast) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const WholeCase cases[] = {
        {Json(42), 42, P::none, 42, P::none},
        {Json(-7), -7, P::none, -7, P::none},
        {Json(std::uint64_t{MAX}), MAX, P::none, MAX, P::none},
        {Json(std::uint64_t{MAX} + 1), std::nullopt, P::out_of_range, std::nullopt,
         P::out_of_range},
        {Json(3.0), 3, P::none, 3, P::none},
        {Json(2.7), std::nullopt, P::not_whole, 2, P::none},
        {Json(-2.7), std::nullopt, P::not_whole, -2, P::none},
        {Json(1e300), std::nullopt, P::out_of_range, std::nullopt, P::out_of_range},
        {Json(-1e300), std::nullopt, P::out_of_range, std::nullopt, P::out_of_range},
        {Json(9223372036854775808.0), std::nullopt, P::out_of_range, std::nullopt, P::out_of_range},
        {Json(-9223372036854775808.0), INT64_MIN, P::none, INT64_MIN, P::none},
        {Json(std::nan("")), std::nullopt, P::not_whole, std::nullopt, P::not_whole},
        {Json(inf), std::nullopt, P::not_whole, std::nullopt, P::not_whole},
        {Json(-inf), std::nullopt, P::not_whole, std::nullopt, P::not_whole},
        {Json(" +12\t"), std::nullopt, P::wrong_type, 12, P::none},
        {Json("-5"), std::nullopt, P::wrong_type, -5, P::none},
        {Json("2.5"), std::nullopt, P::wrong_type, std::nullopt, P::unreadable_text},
        {Json("0x10"), std::nullopt, P::wrong_type, std::nullopt, P::unreadable_text},
        {Json("99999999999999999999"), std::nullopt, P::wrong_type, std::nullopt,
         P::unreadable_text},
        {Json(""), std::nullopt, P::wrong_type, std::nullopt, P::unreadable_text},
        {Json(true), std::nullopt, P::wrong_type, 1, P::none},
        {Json(nullptr), std::nullopt, P::wrong_type, std::nullopt, P::wrong_type},
        {Json::array({1}), std::nullopt, P::wrong_type, std::nullopt, P::wrong_type},
        {Json::object(), std::nullopt, P::wrong_type, std::nullopt, P::wrong_type},
    };
    for (const auto& c : cases) {
        const auto strict = read_json<std::int64_t>(c.value);
        EXPECT_EQ(strict.value, c.strict) << c.value.dump();
        EXPECT_EQ(strict.problem, c.strict_problem) << c.value.dump();
        const auto loose = read_json<std::int64_t>(c.value, LOOSE);
        EXPECT_EQ(loose.value, c.loose) << c.value.dump();
        EXPECT_EQ(loose.problem, c.loose_problem) << c.value.dump();
    }
}

// Narrow types check their own limits. "99999999999" parses as text but exceeds int, so it is
// out_of_range rather than unreadable. -1 is out of range for unsigned.
TEST(JsonRead, NarrowIntegersCheckTheirOwnRange) {
    EXPECT_EQ(read_json<int>(Json(2147483647)).value, 2147483647);
    EXPECT_EQ(read_json<int>(Json(-2147483648LL)).value, INT32_MIN);
    EXPECT_EQ(read_json<int>(Json(2147483648LL)).problem, P::out_of_range);
    EXPECT_EQ(read_json<int>(Json(-3e9)).problem, P::out_of_range);
    EXPECT_EQ(read_json<int>(Json("99999999999"), LOOSE).problem, P::out_of_range);
    EXPECT_EQ(read_json<unsigned>(Json(-1)).problem, P::out_of_range);
}

// A NaN double is not_whole even though it is a number, and text that would read as infinity is
// unreadable_text.
TEST(JsonRead, NumbersBooleansAndText) {
    EXPECT_EQ(read_json<double>(Json(1.5)).value, 1.5);
    EXPECT_EQ(read_json<double>(Json(std::nan(""))).problem, P::not_whole);
    EXPECT_EQ(read_json<double>(Json("1.5")).problem, P::wrong_type);
    EXPECT_EQ(read_json<double>(Json(" 1.5e3 "), LOOSE).value, 1500.0);
    EXPECT_EQ(read_json<double>(Json("inf"), LOOSE).problem, P::unreadable_text);
    EXPECT_EQ(read_json<double>(Json("1e999"), LOOSE).problem, P::unreadable_text);

    EXPECT_EQ(read_json<bool>(Json(1)).problem, P::wrong_type);
    // Under LOOSE, null, zero and empty text are false, while any other number or non-empty text
    // is true, even "false". An array gives no value.
    const std::pair<Json, std::optional<bool>> truthy[] = {
        {Json(false), false}, {Json(nullptr), false}, {Json(0.0), false},           {Json(3), true},
        {Json(""), false},    {Json("false"), true},  {Json::array(), std::nullopt}};
    for (const auto& [value, expected] : truthy)
        EXPECT_EQ(read_json<bool>(value, LOOSE).value, expected) << value.dump();

    EXPECT_EQ(read_json<std::string>(Json(12)).problem, P::wrong_type);
    EXPECT_EQ(read_json<std::string>(Json(12), LOOSE).value, "12");
    EXPECT_EQ(read_json<std::string>(Json(true), LOOSE).value, "true");
    EXPECT_EQ(read_json<std::string>(Json::array({1}), LOOSE).problem, P::wrong_type);
    // Text::any writes an array as its JSON text, but null is still wrong_type.
    const JsonLeniency any{.text = JsonLeniency::Text::any};
    EXPECT_EQ(read_json<std::string>(Json::array({1}), any).value, "[1]");
    EXPECT_EQ(read_json<std::string>(Json(nullptr), any).problem, P::wrong_type);
}

// "huge" overflows int and "zoom" is text for a double, so both leave their defaults. "names"
// skips the non-string 1 and still returns true. A non-object input returns false.
TEST(JsonRead, TakeKeepsTheDefaultUnlessTheMemberReads) {
    const Ordered obj = Ordered::parse(
        R"({"fps": 30, "zoom": "x", "names": ["a", 1, "b"], "huge": 1e300, "flag": true})");
    int fps = 25;
    int huge = 7;
    double zoom = 1.0;
    bool flag = false;
    std::vector<std::string> names;
    std::string absent = "kept";
    EXPECT_TRUE(take_json(obj, "fps", fps));
    EXPECT_FALSE(take_json(obj, "huge", huge));
    EXPECT_FALSE(take_json(obj, "zoom", zoom));
    EXPECT_TRUE(take_json(obj, "flag", flag));
    EXPECT_TRUE(take_json(obj, "names", names));
    EXPECT_FALSE(take_json(obj, "absent", absent));
    EXPECT_FALSE(take_json(Ordered::array(), "fps", fps));
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(huge, 7);
    EXPECT_EQ(zoom, 1.0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(absent, "kept");
    EXPECT_EQ(json_member(obj, "absent"), nullptr);
    EXPECT_EQ(json_member(Ordered(5), "fps"), nullptr);
}

}  // namespace
}  // namespace vf
