#include "capcut/draft_entries.h"

#include <QUuid>
#include <cctype>

#include "utils/ascii.h"
#include "utils/json_read.h"

namespace vf {

std::string new_id_like(const std::string& prototype_id) {
    std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (prototype_id.empty()) return ascii::upper(id);
    if (prototype_id.find('-') == std::string::npos) std::erase(id, '-');
    bool has_letter = false;
    bool all_lower = true;
    for (const char ch : prototype_id) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalpha(c)) {
            has_letter = true;
            if (std::isupper(c)) all_lower = false;
        }
    }
    return has_letter && all_lower ? id : ascii::upper(id);
}

Json clone_entry(const Json& entry, const Json& overrides) {
    Json copy = entry;
    if (Json* id = json_member(copy, "id"); id && id->is_string())
        *id = new_id_like(id->get<std::string>());
    if (copy.is_object() && overrides.is_object())
        for (const auto& [key, value] : overrides.items()) copy[key] = value;
    return copy;
}

}  // namespace vf
