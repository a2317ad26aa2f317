#pragma once
// The strict test of UTF-8 that the JSON library applies to every string it reads or
// writes, so the project file's own reader and writer agree with it byte for byte.
#include <string_view>

namespace vf {

// False for overlong forms, encoded surrogates, code points beyond U+10FFFF and cut-off
// or stray continuation bytes.
bool valid_utf8(std::string_view text);

}  // namespace vf
