#pragma once
// Reading the text files users hand us, whatever encoding they were saved in.
#include <string>
#include <string_view>

namespace vf {

// Reads a user text file in whatever encoding it came (UTF-8 with or without a byte
// order mark, UTF-16 with a mark, the Central European and Turkish code pages).
// Throws std::system_error when the file cannot be read.
std::string read_text_file(const std::string& path);

// Decodes raw bytes with the same encoding order as read_text_file.
std::string decode_text_bytes(std::string_view bytes);

}  // namespace vf
