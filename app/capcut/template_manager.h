#pragma once
// The user's library of CapCut template folders and the default template, kept in the
// application configuration, with a cache of their validation results.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "capcut/capcut_types.h"
#include "capcut/template_validator.h"

namespace vf {

// The configuration fields the library lives in, and how to persist them. The lists
// belong to the configuration record and must outlive the manager.
struct TemplateSettings {
    std::vector<std::string>& templates;  // absolute folder paths, in the order added
    std::string& default_template;        // "" for none
    std::function<void()> save;
};

class TemplateManager {
public:
    explicit TemplateManager(TemplateSettings settings, TemplateValidator validator = {});

    std::vector<std::string> template_paths() const;
    std::vector<TemplateInfo> templates(bool revalidate = false);
    // Validates when asked to or when the path has not been seen, then answers from the cache.
    TemplateInfo info_for(const std::string& path, bool revalidate = false);
    // Lists the folder only when it validates; the first one listed becomes the default
    // when there is none. The answer carries the findings either way.
    TemplateInfo add_template(const std::string& path);
    void remove_template(const std::string& path);
    void set_default(const std::string& path);
    std::optional<TemplateInfo> default_template(bool revalidate = true);
    bool has_valid_default();

private:
    void append_path(const std::string& path);
    void save();

    TemplateSettings settings_;
    TemplateValidator validator_;
    std::unordered_map<std::string, TemplateInfo> cache_;
};

}  // namespace vf
