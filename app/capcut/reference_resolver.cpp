#include "capcut/reference_resolver.h"

#include <algorithm>
#include <unordered_map>

#include "capcut/json_values.h"

namespace vf {

bool is_ignored_id(const std::string& id) {
    return id.empty() || id == "None" || id == "none";
}

namespace {

// Explicit stack: the walk must not depend on the document's depth.
void collect_ids(const Json& root, std::unordered_set<std::string>& out) {
    std::vector<const Json*> pending{&root};
    while (!pending.empty()) {
        const Json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            if (const Json* id = json_member(*node, "id"); id && id->is_string()) {
                const auto& text = id->get_ref<const std::string&>();
                if (!is_ignored_id(text)) out.insert(text);
            }
            for (auto it = node->rbegin(); it != node->rend(); ++it) pending.push_back(&*it);
        } else if (node->is_array()) {
            for (auto it = node->rbegin(); it != node->rend(); ++it) pending.push_back(&*it);
        }
    }
}

void add_reference(const Json& value, std::vector<std::string>& list) {
    if (!value.is_string()) return;
    const auto& id = value.get_ref<const std::string&>();
    if (!is_ignored_id(id)) list.push_back(id);
}

}  // namespace

std::unordered_set<std::string> ReferenceResolver::defined_ids() const {
    std::unordered_set<std::string> ids;
    collect_ids(analyzer_.draft(), ids);
    return ids;
}

std::vector<std::pair<std::string, std::vector<std::string>>> ReferenceResolver::referenced_ids()
    const {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::unordered_map<std::string, size_t> position;
    for (const SegmentRef& ref : analyzer_.iter_segments()) {
        const Json& segment = *ref.segment;
        const Json* id = json_member(segment, "id");
        std::string key = id && !id->is_null() ? json_id_text(*id) : "?";
        std::vector<std::string> list;
        if (const Json* main = json_member(segment, "material_id")) add_reference(*main, list);
        if (const Json* extras = json_member(segment, "extra_material_refs");
            extras && extras->is_array())
            for (const Json& extra : *extras) add_reference(extra, list);
        if (list.empty()) continue;
        if (auto it = position.find(key); it != position.end()) {
            out[it->second].second = std::move(list);
        } else {
            position.emplace(key, out.size());
            out.emplace_back(std::move(key), std::move(list));
        }
    }
    return out;
}

std::unordered_set<std::string> ReferenceResolver::all_referenced() const {
    std::unordered_set<std::string> ids;
    for (const auto& [segment, list] : referenced_ids()) ids.insert(list.begin(), list.end());
    return ids;
}

std::vector<std::string> ReferenceResolver::broken_references() const {
    const auto defined = defined_ids();
    std::vector<std::string> broken;
    for (const auto& id : all_referenced())
        if (!defined.count(id)) broken.push_back(id);
    std::sort(broken.begin(), broken.end());
    return broken;
}

std::vector<std::pair<std::string, std::string>> ReferenceResolver::unused_materials() const {
    const auto referenced = all_referenced();
    std::vector<std::pair<std::string, std::string>> unused;
    for (const IndexedMaterial& m : analyzer_.material_index())
        if (!referenced.count(m.id)) unused.emplace_back(m.category, m.id);
    std::sort(unused.begin(), unused.end());
    return unused;
}

int ReferenceResolver::remove_materials(const std::unordered_set<std::string>& material_ids,
                                        bool keep_if_referenced) {
    const auto protected_ids =
        keep_if_referenced ? all_referenced() : std::unordered_set<std::string>{};
    int removed = 0;
    for (auto& [category, list] : analyzer_.materials().items()) {
        if (!list.is_array()) continue;
        Json kept = Json::array();
        for (Json& entry : list) {
            const Json* id = json_member(entry, "id");
            const bool drop = id && id->is_string() && material_ids.count(id->get<std::string>()) &&
                              !protected_ids.count(id->get<std::string>());
            if (drop)
                ++removed;
            else
                kept.push_back(std::move(entry));
        }
        list = std::move(kept);
    }
    analyzer_.invalidate();
    return removed;
}

}  // namespace vf
