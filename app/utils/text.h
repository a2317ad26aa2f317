#pragma once
// Text normalisation shared by both sides of matching.
#include <string>
#include <string_view>

namespace vf {

// NFKC, line breaks to blanks, full case folding, diacritics removed, number words
// to digits, punctuation to blanks, whitespace collapsed. Thread-safe.
std::string normalize_text(std::string_view text);

// Maps ł ı đ ø æ ß to plain letters, then drops every combining mark after NFKD.
std::string remove_diacritics(std::string_view text);

// Without leading and trailing white space of any kind Unicode knows (no-break and
// ideographic spaces too), as Qt trims; invalid UTF-8 comes back repaired.
std::string trim_text(std::string_view text);

// Appends one Unicode code point, encoded as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace vf
