#pragma once
// Persisted user settings and the manager that keeps them in the configuration folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vf {

inline constexpr int MAX_RECENT = 10;

struct AppConfig {
    double match_threshold = 70.0;
    bool refine_transitions = false;
    int fps = 30;
    int autosave_interval = 30;
    int undo_limit = 200;
    std::string log_level = "INFO";
    std::string language = "tr";
    std::vector<std::string> recent_projects;
    std::string update_skipped_version;
    std::vector<std::string> seen_messages;
    std::vector<std::string> capcut_templates;
    std::string capcut_default_template;
    std::string capcut_recent_export_folder;
    std::string capcut_export_name_pattern = "{name}_capcut_{date}";
    bool capcut_auto_validate = true;
    bool capcut_auto_backup = true;
    bool capcut_debug_mode = false;
    int capcut_music_volume_percent = 12;
    bool capcut_loop_music = true;
    // Which template audio tracks repeat to the end: "music", "all" or "none".
    std::string capcut_template_audio = "music";
    // The project's subtitles as the exported draft's captions.
    bool capcut_captions = false;
    bool show_welcome = true;
    // The video render's last choices: "WIDTHxHEIGHT", H.264 quality, "blur" or "fill",
    // "none" or "gentle" motion, burnt-in subtitles, and the folder the video went to.
    std::string render_size = "1920x1080";
    int render_crf = 23;
    std::string render_fit = "blur";
    std::string render_motion = "none";
    bool render_burn_subtitles = false;
    std::string render_folder;

    void add_recent(const std::string& path);
    void add_template(const std::string& path);
    void remove_template(const std::string& path);

    // The settings as the JSON text written to "config.json" (two-space indent,
    // non-ASCII escaped), keys in the order of the fields above.
    std::string to_json_text() const;
    // Takes over every known key of a parsed object; unknown keys are ignored and a
    // value of the wrong type keeps the default for that key.
    void merge_json_text(const std::string& text);
    bool operator==(const AppConfig&) const = default;
};

class ConfigManager {
public:
    // Without a base folder the configuration lives in ~/.velnor_fenzo and settings of
    // the older ~/.vtl_builder folder are imported once.
    explicit ConfigManager(std::optional<std::filesystem::path> base_dir = std::nullopt);

    const std::filesystem::path& config_dir() const { return config_dir_; }
    const std::filesystem::path& log_dir() const { return log_dir_; }
    const std::filesystem::path& config_path() const { return config_path_; }
    AppConfig& config() { return config_; }
    const AppConfig& config() const { return config_; }

    // Writes the whole record; failures are logged, never raised.
    void save() const;
    // A file that cannot be read is moved aside as "config.json.broken-<time>" and the
    // defaults are used; load_problem() then says so.
    void load();
    // What went wrong in the last load, for the log and the user; empty when nothing did.
    const std::string& load_problem() const { return load_problem_; }

    static std::filesystem::path default_config_dir();

private:
    void import_legacy();
    void set_aside_broken_file(const std::string& reason);
    std::filesystem::path free_broken_name() const;

    std::filesystem::path config_dir_;
    std::filesystem::path log_dir_;
    std::filesystem::path config_path_;
    AppConfig config_;
    std::string load_problem_;
    // The broken file could not be moved aside: saving would destroy it.
    bool keep_file_ = false;
};

}  // namespace vf
