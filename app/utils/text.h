#pragma once
// Text helpers shared by both sides of matching and by every reader of user text files.
#include <string>
#include <string_view>

namespace vf {

// NFKC, line breaks to blanks, full case folding, diacritics removed, number words
// to digits, punctuation to blanks, whitespace collapsed. Thread-safe.
std::string normalize_text(std::string_view text);

// Maps ł ı đ ø æ ß to plain letters, then drops every combining mark after NFKD.
std::string remove_diacritics(std::string_view text);

// Reads a user text file in whatever encoding it came (UTF-8 with or without a byte
// order mark, UTF-16 with a mark, the Central European and Turkish code pages).
// Throws std::system_error when the file cannot be read.
std::string read_text_file(const std::string& path);

// Decodes raw bytes with the same encoding order as read_text_file.
std::string decode_text_bytes(std::string_view bytes);

}  // namespace vf
