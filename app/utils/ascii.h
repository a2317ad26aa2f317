#pragma once
// Case and blank handling for machine text: file extensions, host names, hex digests,
// ids, JSON numbers written as text. Only A-Z, a-z and the six ASCII blanks are touched,
// so UTF-8 passes through unchanged and no locale is consulted. Text a person wrote
// goes through utils/text.h instead.
#include <string>
#include <string_view>

namespace vf::ascii {

std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Without leading and trailing spaces, tabs, line breaks, form and vertical feeds.
std::string_view trim(std::string_view text);

// Equal apart from the case of ASCII letters.
bool iequals(std::string_view a, std::string_view b);

}  // namespace vf::ascii
