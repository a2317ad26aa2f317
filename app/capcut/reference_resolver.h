#pragma once
// The id graph of a draft: which ids exist, which segment refers to which materials,
// which references lead nowhere and which materials nobody uses. Every answer is
// computed afresh from the analyzer's current document.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "capcut/draft_analyzer.h"

namespace vf {

// Texts that count as "no id", both as definitions and as references.
bool is_ignored_id(const std::string& id);

class ReferenceResolver {
public:
    explicit ReferenceResolver(DraftAnalyzer& analyzer) : analyzer_(analyzer) {}

    // Every text `id` anywhere in the timeline document.
    std::unordered_set<std::string> defined_ids() const;
    // Segment id ("?" without one) -> its material_id and extra_material_refs, in
    // segment order; a later segment with the same key replaces the earlier list.
    std::vector<std::pair<std::string, std::vector<std::string>>> referenced_ids() const;
    std::unordered_set<std::string> all_referenced() const;
    // Referenced ids defined nowhere, sorted.
    std::vector<std::string> broken_references() const;
    // (category, id) of indexed materials no segment refers to, sorted.
    std::vector<std::pair<std::string, std::string>> unused_materials() const;
    // Removes the materials with these ids (only unreferenced ones unless told
    // otherwise) and returns how many were removed.
    int remove_materials(const std::unordered_set<std::string>& material_ids,
                         bool keep_if_referenced = true);

private:
    DraftAnalyzer& analyzer_;
};

}  // namespace vf
