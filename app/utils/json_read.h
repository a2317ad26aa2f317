#pragma once
// The one tolerant way to read values out of JSON that other programs, other versions
// or hand edits wrote: project files, settings, CapCut drafts, update manifests, message
// feeds. A reader never throws and never casts a double it has not range-checked: it
// answers with the value or with what was wrong, and the caller decides whether that is
// an error naming the key, a kept default or a skipped entry. Works on both
// nlohmann::json and nlohmann::ordered_json.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vf {

// What a reader accepts beyond a value of the wanted JSON type. The default is strict:
// a number from a number, text from text, a boolean from a boolean.
struct JsonLeniency {
    // Numbers also from decimal text: ASCII blanks around, an optional sign, no hex.
    bool numbers_from_text = false;
    // A whole number from 2.7 is 2; otherwise only 2.0 reads as a whole number.
    bool truncate_fractions = false;
    // Booleans count as 1 and 0 where a number is wanted, and a boolean is read from
    // null (false), a number (non-zero) or text (non-empty).
    bool truthy_booleans = false;
    // Which values read as text, besides text: none, numbers and booleans (written
    // as JSON), or any value but null (containers written compactly as JSON).
    enum class Text { strings, scalars, any } text = Text::strings;
};

enum class JsonProblem {
    none,
    missing,          // no such member, or not an object to look in
    wrong_type,       // a JSON type this reading does not accept
    unreadable_text,  // text where a number was wanted, but not a number
    not_whole,        // a fraction where a whole number was wanted, or NaN / infinity
    out_of_range,     // a number the wanted type cannot hold
};

template <typename T>
struct JsonRead {
    std::optional<T> value;
    JsonProblem problem = JsonProblem::none;
};

// Range-checked: NaN and infinities are not_whole, anything outside int64 is
// out_of_range; a fraction is truncated towards zero or is not_whole.
JsonRead<std::int64_t> whole_from_double(double value, bool truncate_fraction);
// Decimal digits with an optional sign and ASCII blanks around ("2.5" is not one);
// overflow is unreadable_text, like any other text that is not a whole number.
JsonRead<std::int64_t> whole_from_text(std::string_view text);
// A finite decimal number (no hex, no "inf"/"nan"), ASCII blanks around.
std::optional<double> number_from_text(std::string_view text);

// The member, or nullptr when absent or when obj is not an object.
template <typename J>
const J* json_member(const J& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
template <typename J>
J* json_member(J& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The value as T: bool, an integer type (range-checked against T), double, std::string
// or std::vector<std::string> (items that do not read as text are left out).
template <typename T, typename J>
JsonRead<T> read_json(const J& value, const JsonLeniency& leniency = {});

// Sets field from obj[key] when present and readable; otherwise field keeps its value.
// Answers whether field was set.
template <typename T, typename J>
bool take_json(const J& obj, const char* key, T& field, const JsonLeniency& leniency = {}) {
    const J* value = json_member(obj, key);
    if (value == nullptr) return false;
    JsonRead<T> read = read_json<T>(*value, leniency);
    if (!read.value) return false;
    field = std::move(*read.value);
    return true;
}

// ---- implementation ----

namespace json_read_detail {

template <typename J>
JsonRead<std::int64_t> read_whole(const J& v, const JsonLeniency& leniency) {
    using Type = typename J::value_t;
    switch (v.type()) {
        case Type::number_integer:
            return {v.template get<std::int64_t>()};
        case Type::number_unsigned: {
            const auto u = v.template get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return {std::nullopt, JsonProblem::out_of_range};
            return {static_cast<std::int64_t>(u)};
        }
        case Type::number_float:
            return whole_from_double(v.template get<double>(), leniency.truncate_fractions);
        case Type::boolean:
            if (leniency.truthy_booleans) return {v.template get<bool>() ? 1 : 0};
            break;
        case Type::string:
            if (leniency.numbers_from_text)
                return whole_from_text(v.template get_ref<const std::string&>());
            break;
        default:
            break;
    }
    return {std::nullopt, JsonProblem::wrong_type};
}

template <typename J>
JsonRead<double> read_double(const J& v, const JsonLeniency& leniency) {
    if (v.is_number()) {
        const double d = v.template get<double>();
        if (!std::isfinite(d)) return {std::nullopt, JsonProblem::not_whole};
        return {d};
    }
    if (v.is_boolean() && leniency.truthy_booleans) return {v.template get<bool>() ? 1.0 : 0.0};
    if (v.is_string() && leniency.numbers_from_text) {
        if (auto d = number_from_text(v.template get_ref<const std::string&>())) return {*d};
        return {std::nullopt, JsonProblem::unreadable_text};
    }
    return {std::nullopt, JsonProblem::wrong_type};
}

template <typename J>
JsonRead<bool> read_bool(const J& v, const JsonLeniency& leniency) {
    if (v.is_boolean()) return {v.template get<bool>()};
    if (leniency.truthy_booleans) {
        if (v.is_null()) return {false};
        if (v.is_number()) return {v.template get<double>() != 0.0};
        if (v.is_string()) return {!v.template get_ref<const std::string&>().empty()};
    }
    return {std::nullopt, JsonProblem::wrong_type};
}

template <typename J>
JsonRead<std::string> read_text(const J& v, const JsonLeniency& leniency) {
    using Text = JsonLeniency::Text;
    if (v.is_string()) return {v.template get<std::string>()};
    const bool scalar = v.is_number() || v.is_boolean();
    if ((leniency.text == Text::scalars && scalar) || (leniency.text == Text::any && !v.is_null()))
        return {v.dump()};
    return {std::nullopt, JsonProblem::wrong_type};
}

}  // namespace json_read_detail

template <typename T, typename J>
JsonRead<T> read_json(const J& value, const JsonLeniency& leniency) {
    namespace d = json_read_detail;
    if constexpr (std::is_same_v<T, bool>) {
        return d::read_bool(value, leniency);
    } else if constexpr (std::is_integral_v<T>) {
        const JsonRead<std::int64_t> whole = d::read_whole(value, leniency);
        if (!whole.value) return {std::nullopt, whole.problem};
        if (!std::in_range<T>(*whole.value)) return {std::nullopt, JsonProblem::out_of_range};
        return {static_cast<T>(*whole.value)};
    } else if constexpr (std::is_same_v<T, double>) {
        return d::read_double(value, leniency);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return d::read_text(value, leniency);
    } else {
        static_assert(std::is_same_v<T, std::vector<std::string>>, "no JSON reading for this type");
        if (!value.is_array()) return {std::nullopt, JsonProblem::wrong_type};
        std::vector<std::string> out;
        for (const J& item : value)
            if (auto text = d::read_text(item, leniency).value) out.push_back(std::move(*text));
        return {std::move(out)};
    }
}

}  // namespace vf
