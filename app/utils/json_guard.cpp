#include "utils/json_guard.h"

namespace vf {

std::size_t json_nesting_excess(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

nlohmann::ordered_json parse_json_text(std::string_view text, int max_depth) {
    if (const std::size_t at = json_nesting_excess(text, max_depth); at != std::string_view::npos)
        throw JsonReadError("nested deeper than " + std::to_string(max_depth) + " levels at byte " +
                            std::to_string(at));
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonReadError(e.what());
    }
}

}  // namespace vf
