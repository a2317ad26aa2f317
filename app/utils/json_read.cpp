#include "utils/json_read.h"

#include <charconv>

#include "utils/ascii.h"

namespace vf {
namespace {

// The number's text without surrounding blanks and without a leading '+', which
// std::from_chars does not take.
std::string_view number_text(std::string_view text) {
    text = ascii::trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

}  // namespace

JsonRead<std::int64_t> whole_from_double(double value, bool truncate_fraction) {
    if (!std::isfinite(value)) return {std::nullopt, JsonProblem::not_whole};
    const double whole = std::trunc(value);
    if (whole != value && !truncate_fraction) return {std::nullopt, JsonProblem::not_whole};
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts.
    constexpr double LIMIT = 9223372036854775808.0;
    if (whole >= LIMIT || whole < -LIMIT) return {std::nullopt, JsonProblem::out_of_range};
    return {static_cast<std::int64_t>(whole)};
}

JsonRead<std::int64_t> whole_from_text(std::string_view text) {
    text = number_text(text);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return {std::nullopt, JsonProblem::unreadable_text};
    return {value};
}

std::optional<double> number_from_text(std::string_view text) {
    text = number_text(text);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace vf
