/*
 * Edits AppConfig's lists and converts it to and from JSON, and runs ConfigManager's life cycle.
 * The constructor sets the paths, imports the old settings once (default folder only), creates the
 * folders and loads. load() starts from the defaults; on any failure it renames the file aside, or
 * sets keep_file_ when the rename fails so that save() will not overwrite it. save() writes the
 * whole file atomically and logs errors instead of throwing.
 */
#include "shell/config.h"

#include <fmt/chrono.h>

#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/hidden_folder.h"
#include "platform/utf8_path.h"
#include "utils/json_guard.h"
#include "utils/json_read.h"
#include "utils/log.h"
#include "utils/path_rules.h"
#include "utils/write_file.h"

namespace vf {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Makes the path absolute and removes "." and ".." parts: "a/../b.vfp" run from /home/u becomes
// "/home/u/b.vfp". The text is returned unchanged if that fails.
std::string absolute_text(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

// The newest entry goes first, and an earlier copy with the same text is removed. Beyond
// MAX_RECENT entries, the oldest is dropped.
void AppConfig::add_recent(const std::string& path) {
    const std::string abs = absolute_text(path);
    std::erase(recent_projects, abs);
    recent_projects.insert(recent_projects.begin(), abs);
    if (recent_projects.size() > static_cast<size_t>(MAX_RECENT))
        recent_projects.resize(MAX_RECENT);
}

// Appends the template only when same_path matches no known entry, so the order of addition is
// kept.
void AppConfig::add_template(const std::string& path) {
    const std::string abs = absolute_text(path);
    const auto same = [&](const std::string& known) { return same_path(known, abs); };
    if (std::none_of(capcut_templates.begin(), capcut_templates.end(), same))
        capcut_templates.push_back(abs);
}

// Compares against the path as given, without making it absolute; the default template is cleared
// when it is the one removed.
void AppConfig::remove_template(const std::string& path) {
    std::erase_if(capcut_templates,
                  [&](const std::string& known) { return same_path(known, path); });
    if (!capcut_default_template.empty() && same_path(capcut_default_template, path))
        capcut_default_template.clear();
}

std::string AppConfig::to_json_text() const {
    // ordered_json keeps insertion order, so the keys are written in this order.
    Json j{{"match_threshold", match_threshold},
           {"refine_transitions", refine_transitions},
           {"fps", fps},
           {"autosave_interval", autosave_interval},
           {"undo_limit", undo_limit},
           {"log_level", log_level},
           {"language", language},
           {"recent_projects", recent_projects},
           {"update_skipped_version", update_skipped_version},
           {"seen_messages", seen_messages},
           {"capcut_templates", capcut_templates},
           {"capcut_default_template", capcut_default_template},
           {"capcut_recent_export_folder", capcut_recent_export_folder},
           {"capcut_export_name_pattern", capcut_export_name_pattern},
           {"capcut_auto_validate", capcut_auto_validate},
           {"capcut_auto_backup", capcut_auto_backup},
           {"capcut_debug_mode", capcut_debug_mode},
           {"capcut_music_volume_percent", capcut_music_volume_percent},
           {"capcut_loop_music", capcut_loop_music},
           {"capcut_template_audio", capcut_template_audio},
           {"capcut_captions", capcut_captions},
           {"show_welcome", show_welcome},
           {"render_size", render_size},
           {"render_crf", render_crf},
           {"render_fit", render_fit},
           {"render_motion", render_motion},
           {"render_burn_subtitles", render_burn_subtitles},
           {"render_folder", render_folder}};
    return j.dump(2, ' ', /*ensure_ascii=*/true);
}

// Fields whose keys are absent keep their current values. A top level that is not an object
// throws, and load() then sets the file aside.
void AppConfig::merge_json_text(const std::string& text) {
    Json j = parse_json_text(text);
    if (!j.is_object()) throw std::runtime_error("top level is not a JSON object");
    // A value of the wrong type keeps the default rather than failing the whole load.
    take_json(j, "match_threshold", match_threshold);
    take_json(j, "refine_transitions", refine_transitions);
    take_json(j, "fps", fps);
    take_json(j, "autosave_interval", autosave_interval);
    take_json(j, "undo_limit", undo_limit);
    take_json(j, "log_level", log_level);
    take_json(j, "language", language);
    take_json(j, "recent_projects", recent_projects);
    take_json(j, "update_skipped_version", update_skipped_version);
    take_json(j, "seen_messages", seen_messages);
    take_json(j, "capcut_templates", capcut_templates);
    take_json(j, "capcut_default_template", capcut_default_template);
    take_json(j, "capcut_recent_export_folder", capcut_recent_export_folder);
    take_json(j, "capcut_export_name_pattern", capcut_export_name_pattern);
    take_json(j, "capcut_auto_validate", capcut_auto_validate);
    take_json(j, "capcut_auto_backup", capcut_auto_backup);
    take_json(j, "capcut_debug_mode", capcut_debug_mode);
    take_json(j, "capcut_music_volume_percent", capcut_music_volume_percent);
    take_json(j, "capcut_loop_music", capcut_loop_music);
    take_json(j, "capcut_template_audio", capcut_template_audio);
    take_json(j, "capcut_captions", capcut_captions);
    take_json(j, "show_welcome", show_welcome);
    take_json(j, "render_size", render_size);
    take_json(j, "render_crf", render_crf);
    take_json(j, "render_fit", render_fit);
    take_json(j, "render_motion", render_motion);
    take_json(j, "render_burn_subtitles", render_burn_subtitles);
    take_json(j, "render_folder", render_folder);
}

namespace {

// The user's home folder: HOME elsewhere, USERPROFILE on Windows.
fs::path home_folder() {
    return platform::utf8_path(QDir::homePath().toStdString());
}

}  // namespace

fs::path ConfigManager::default_config_dir() {
    return home_folder() / ".velnor_fenzo";
}

// The paths are set first, because import_legacy and load use config_path_.
ConfigManager::ConfigManager(std::optional<fs::path> base_dir) {
    config_dir_ = base_dir ? *base_dir : default_config_dir();
    log_dir_ = config_dir_ / "logs";
    config_path_ = config_dir_ / "config.json";
    // Importing runs before the folder is created and only when the new file does not exist yet,
    // so existing settings are never overwritten.
    if (!base_dir) import_legacy();
    // A folder that cannot be created stops start-up with the system's error.
    fs::create_directories(config_dir_);
    fs::create_directories(log_dir_);
    // The dot in ".velnor_fenzo" hides it elsewhere; Windows needs the attribute too.
    if (!base_dir) platform::set_hidden(config_dir_, true);
    load();
}

void ConfigManager::import_legacy() {
    const fs::path legacy = home_folder() / ".vtl_builder" / "config.json";
    std::error_code ec;
    // Either check failing with an error counts as "does not exist".
    if (!fs::exists(legacy, ec) || fs::exists(config_path_, ec)) return;
    try {
        fs::create_directories(config_dir_);
        // copy_options::none makes the copy fail if the target exists; any failure is logged as a
        // warning and start-up continues.
        fs::copy_file(legacy, config_path_, fs::copy_options::none);
        get_logger("velnor-fenzo.core")->info("Imported settings from {}", legacy.string());
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.core")->warn("Could not import old settings: {}", e.what());
    }
}

// The problem text and keep_file_ are reset at the start, so a new load clears the last one's
// state. A missing file leaves the defaults in place and reports no problem.
void ConfigManager::load() {
    config_ = AppConfig{};
    load_problem_.clear();
    keep_file_ = false;
    std::error_code ec;
    if (!fs::exists(config_path_, ec)) return;
    try {
        std::ifstream in(config_path_, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + config_path_.string());
        std::stringstream ss;
        ss << in.rdbuf();
        // The file is merged into a fresh copy of the defaults, so config_ is replaced only once
        // the whole merge has succeeded.
        AppConfig loaded;
        loaded.merge_json_text(ss.str());
        config_ = std::move(loaded);
    } catch (const std::exception& e) {
        config_ = AppConfig{};
        set_aside_broken_file(e.what());
    }
}

// The broken file may hold the template library and the recent projects: it is moved
// aside rather than overwritten by the next save of the defaults. Logging is usually not
// set up yet, so the problem is kept for whoever reports it.
void ConfigManager::set_aside_broken_file(const std::string& reason) {
    const fs::path aside = free_broken_name();
    std::error_code ec;
    // Uses the error-code form, so a failed rename is reported here instead of throwing.
    fs::rename(config_path_, aside, ec);
    if (!ec) {
        load_problem_ = "The settings file " + config_path_.string() + " could not be read (" +
                        reason + "). It was kept as " + aside.string() +
                        " and the default settings are used.";
        return;
    }
    // Left where it is, it must not be replaced either.
    keep_file_ = true;
    load_problem_ = "The settings file " + config_path_.string() + " could not be read (" + reason +
                    ") nor moved aside (" + ec.message() +
                    "). The default settings are used and will not be saved over it.";
}

// The name is "config.json.broken-" followed by the local time as year, month, day, hour, minute
// and second. If that name is already taken, "-2", "-3" and so on are appended until a free one is
// found.
fs::path ConfigManager::free_broken_name() const {
    const std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::time(nullptr)));
    const std::string base = config_path_.filename().string() + ".broken-" + stamp;
    fs::path candidate = config_path_.parent_path() / base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = config_path_.parent_path() / (base + "-" + std::to_string(n));
    return candidate;
}

// Each save writes the whole record, not only the changed fields.
void ConfigManager::save() const {
    if (keep_file_) {
        get_logger("velnor-fenzo.core")
            ->error("Settings not saved: {} could not be read and is kept as it is",
                    config_path_.string());
        return;
    }
    // Replaced atomically so that a crash while saving never leaves half a file.
    try {
        write_file_atomically(config_path_, config_.to_json_text());
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.core")->error("Could not save config: {}", e.what());
    }
}

}  // namespace vf
