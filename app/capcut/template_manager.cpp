/*
 * Keeps the template list and the default inside the configuration record it references, and
 * caches one validation result per path under its comparison key. add_template validates before
 * listing, set_default lists a path without validating it, and remove_template drops the path from
 * the list, the default and the cache. Each of these three ends with save. Lookups go through
 * info_for, which validates only on request or on a cache miss, so a cached entry lasts until it
 * is revalidated or removed.
 */
#include "capcut/template_manager.h"

#include <algorithm>

#include "capcut/draft_layout.h"
#include "utils/log.h"
#include "utils/path_rules.h"

namespace vf {

TemplateManager::TemplateManager(TemplateSettings settings, TemplateValidator validator)
    : settings_(std::move(settings)), validator_(std::move(validator)) {}

// Returns the list by value, so a caller's copy is unaffected by later appends.
std::vector<std::string> TemplateManager::template_paths() const {
    return settings_.templates;
}

std::vector<TemplateInfo> TemplateManager::templates(bool revalidate) {
    std::vector<TemplateInfo> out;
    // With revalidate false, only paths not yet cached cost a validation.
    for (const std::string& path : template_paths()) out.push_back(info_for(path, revalidate));
    return out;
}

TemplateInfo TemplateManager::info_for(const std::string& path, bool revalidate) {
    // Keyed by path_compare_key, so two spellings that give the same key share one cache entry.
    const std::string key = path_compare_key(path);
    auto it = cache_.find(key);
    if (revalidate || it == cache_.end())
        it = cache_.insert_or_assign(key, validator_.validate(path)).first;
    return it->second;
}

void TemplateManager::append_path(const std::string& path) {
    auto& list = settings_.templates;
    // same_path decides duplicates, so another spelling of a listed folder is not appended again.
    const auto same = [&](const std::string& known) { return same_path(known, path); };
    if (std::none_of(list.begin(), list.end(), same)) list.push_back(path);
}

void TemplateManager::save() {
    if (settings_.save) settings_.save();
}

TemplateInfo TemplateManager::add_template(const std::string& path) {
    // The absolute folder is what gets listed and cached, while validation runs on the path as
    // given.
    const std::string absolute = absolute_folder(path).string();
    TemplateInfo info = validator_.validate(path);
    if (info.status != TEMPLATE_OK) {
        // Listed, it would only stand beside its working namesakes as a row nobody can use.
        get_logger("velnor-fenzo.capcut")->info("Template refused: {} ({})", absolute, info.status);
        return info;
    }
    // Caching under the absolute path's key lets a later info_for on the listed path answer
    // without validating again.
    cache_.insert_or_assign(path_compare_key(absolute), info);
    append_path(absolute);
    // The first template listed while no default is set becomes the default.
    if (settings_.default_template.empty()) settings_.default_template = absolute;
    save();
    get_logger("velnor-fenzo.capcut")->info("Template added: {} ({})", absolute, info.status);
    return info;
}

void TemplateManager::remove_template(const std::string& path) {
    auto& list = settings_.templates;
    // Erases every listed entry that same_path matches, not just the first.
    std::erase_if(list, [&](const std::string& known) { return same_path(known, path); });
    if (!settings_.default_template.empty() && same_path(settings_.default_template, path))
        settings_.default_template.clear();
    cache_.erase(path_compare_key(path));
    save();
    get_logger("velnor-fenzo.capcut")->info("Template removed: {}", path);
}

void TemplateManager::set_default(const std::string& path) {
    // The folder is listed in absolute form if not yet present, while the default keeps the path
    // as given.
    append_path(absolute_folder(path).string());
    settings_.default_template = path;
    save();
    get_logger("velnor-fenzo.capcut")->info("Default template: {}", path);
}

// Revalidates unless the caller passes false, so callers get fresh findings by default.
std::optional<TemplateInfo> TemplateManager::default_template(bool revalidate) {
    if (settings_.default_template.empty()) return std::nullopt;
    return info_for(settings_.default_template, revalidate);
}

bool TemplateManager::has_valid_default() {
    // Passing false answers from the cache once the default has been validated, and validates only
    // on the first call.
    const auto info = default_template(false);
    return info && info->status == TEMPLATE_OK;
}

}  // namespace vf
