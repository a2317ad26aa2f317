#include "storage/utf8_check.h"

#include <cstddef>
#include <cstdint>

namespace vf {

namespace {

// Bytes that a valid UTF-8 sequence of that lead byte needs after it, and the range of
// its first continuation byte (overlong forms, surrogates and code points beyond U+10FFFF
// are invalid).
struct Lead {
    int continuation = 0;
    std::uint8_t low = 0x80, high = 0xBF;
};

Lead lead_of(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {1};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    return {-1};
}

}  // namespace

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i++]);
        if (byte < 0x80) continue;
        const Lead lead = lead_of(byte);
        if (lead.continuation < 0 || text.size() - i < static_cast<std::size_t>(lead.continuation))
            return false;
        for (int k = 0; k < lead.continuation; ++k, ++i) {
            const auto next = static_cast<std::uint8_t>(text[i]);
            const std::uint8_t low = k == 0 ? lead.low : 0x80, high = k == 0 ? lead.high : 0xBF;
            if (next < low || next > high) return false;
        }
    }
    return true;
}

}  // namespace vf
