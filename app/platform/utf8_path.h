#pragma once
// Paths travel through the program as UTF-8 text. On Windows a std::filesystem::path
// built from a narrow string is read in the ANSI code page, which loses every character
// outside it, so conversions go through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

namespace vf::platform {

inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace vf::platform
