#pragma once
// Lenient readings of values in CapCut documents, which are written by many app
// versions and sometimes edited by other tools: numbers may arrive as text, ids as
// numbers. Every reader answers "not convertible" instead of throwing. Members are
// looked up with json_member (utils/json_read.h).
#include <cstdint>
#include <optional>
#include <string>

#include "models/project.h"
#include "utils/json_read.h"

namespace vf {

// Whole number: integers as they are, floating numbers without their fraction, and
// decimal digit text (optional sign, surrounding blanks). Booleans do not convert.
std::optional<std::int64_t> json_to_whole(const Json& value);

// Floating number: any number, or numeric text. Only finite values convert.
std::optional<double> json_to_float(const Json& value);

// The text form used when an id is compared as text: text as it is, numbers in
// decimal, null as "None", booleans as "True"/"False", containers compactly written.
std::string json_id_text(const Json& value);

// The member's text; empty when it is absent or not text.
std::string member_text(const Json& object, const char* key);

// True for a non-empty text.
bool is_nonempty_text(const Json& value);

// False for null, false, 0, 0.0, empty text and empty containers.
bool json_truthy(const Json& value);

// Replaces the member's value only when the member exists (CapCut's key set is kept).
void set_if_present(Json& object, const char* key, Json value);

// Shortest decimal text that reads back to the same double, always with a fraction
// or an exponent ("1.0", "0.25", "1e-7", "1.5e22").
std::string format_json_float(double value);

}  // namespace vf
