#include "capcut/json_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "capcut/draft_json.h"

namespace vf {
namespace {

// Drafts are written by many CapCut versions and edited by other tools: numbers may
// arrive as text, and whole numbers as floating ones.
constexpr JsonLeniency DRAFT_NUMBERS{.numbers_from_text = true, .truncate_fractions = true};

}  // namespace

std::optional<std::int64_t> json_to_whole(const Json& value) {
    return read_json<std::int64_t>(value, DRAFT_NUMBERS).value;
}

std::optional<double> json_to_float(const Json& value) {
    return read_json<double>(value, DRAFT_NUMBERS).value;
}

std::string json_id_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::null:
            return "None";
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        default:
            return dump_compact(value);
    }
}

std::string member_text(const Json& object, const char* key) {
    const Json* value = json_member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool is_nonempty_text(const Json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

bool json_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
        case Json::value_t::array:
        case Json::value_t::object:
            return !value.empty();
        default:
            return true;
    }
}

std::string format_json_float(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    // Shortest round-trip digits "d.ddde±x", laid out like CapCut's writer: plain
    // decimals for exponents -6..20, otherwise "d.ddde{x}".
    std::string out;
    size_t pos = 0;
    if (sci[0] == '-') {
        out += '-';
        pos = 1;
    }
    const size_t e_pos = sci.find('e');
    std::string digits;
    for (size_t i = pos; i < e_pos; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    const int n = static_cast<int>(digits.size());
    if (exponent >= -6 && exponent <= 20) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-point), '0');
            out += digits;
        } else if (point >= n) {
            out += digits;
            out.append(static_cast<size_t>(point - n), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<size_t>(point));
            out += '.';
            out += digits.substr(static_cast<size_t>(point));
        }
        return out;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(exponent);
    return out;
}

void set_if_present(Json& object, const char* key, Json value) {
    if (Json* slot = json_member(object, key)) *slot = std::move(value);
}

}  // namespace vf
