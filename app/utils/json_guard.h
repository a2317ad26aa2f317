#pragma once
// Reading JSON that comes from files: the parser and every later walk over the parsed
// value (copies, comparisons, dumps) recurse once per level of nesting, so a file nested
// many thousand levels deep would exhaust the stack. Every reader of the program's own
// JSON files (project, recovery and lock files, settings) parses through here.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vf {

// Far deeper than any file the program writes, far shallower than what the stack bears.
inline constexpr int JSON_NESTING_LIMIT = 512;

// Text that is not JSON, or JSON nested too deeply; the message says which and where.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Offset of the first bracket that opens a level beyond max_depth, or npos. Brackets
// inside strings do not count.
std::size_t json_nesting_excess(std::string_view text, int max_depth = JSON_NESTING_LIMIT);

// Parses text after checking its nesting; JsonReadError on either failure.
nlohmann::ordered_json parse_json_text(std::string_view text, int max_depth = JSON_NESTING_LIMIT);

}  // namespace vf
