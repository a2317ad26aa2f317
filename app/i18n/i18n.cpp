#include "i18n/i18n.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "i18n/qt_translation.h"
#include "utils/log.h"

namespace vf {
namespace {

// data/i18n/tr.json, turned into bytes by the build.
constexpr unsigned char TURKISH_TABLE_JSON[] = {
#include "tr_table.inc"
};

std::atomic<bool> turkish_selected{false};

std::unordered_map<std::string, std::string> load_turkish_table() {
    std::unordered_map<std::string, std::string> table;
    const auto* begin = TURKISH_TABLE_JSON;
    const auto* end = begin + sizeof TURKISH_TABLE_JSON;
    auto parsed = nlohmann::json::parse(begin, end, nullptr, false);
    if (!parsed.is_object()) {
        // The interface stays usable in English rather than failing on a broken table.
        get_logger("velnor-fenzo.i18n")->error("The built-in Turkish table is not a JSON object");
        return table;
    }
    table.reserve(parsed.size());
    for (const auto& [english, turkish] : parsed.items()) {
        if (turkish.is_string()) table.emplace(english, turkish.get<std::string>());
    }
    return table;
}

}  // namespace

void set_language(std::string_view code) {
    turkish_selected = code == "tr";
}

std::string current_language() {
    return turkish_selected ? "tr" : "en";
}

const std::unordered_map<std::string, std::string>& turkish_table() {
    static const std::unordered_map<std::string, std::string> table = load_turkish_table();
    return table;
}

std::string t(std::string_view english) {
    return translate_to(current_language(), english);
}

std::string translate_to(std::string_view language, std::string_view english) {
    if (language != "tr") return std::string(english);
    const auto& table = turkish_table();
    auto it = table.find(std::string(english));
    return it == table.end() ? std::string(english) : it->second;
}

std::string t(const char* english) {
    return t(std::string_view(english ? english : ""));
}

QString t(const QString& english) {
    if (!turkish_selected) return english;
    return QString::fromStdString(t(std::string_view(english.toStdString())));
}

}  // namespace vf
