/*
 * Checks how ConfigManager loads and writes config.json in a given folder, and how AppConfig's
 * lists and the logging helpers behave. Loading keeps defaults for absent, unknown or wrong-typed
 * keys and falls back to a default AppConfig for unreadable files; saving writes every field in a
 * fixed order as indented ASCII JSON and swallows write errors. Without a folder, the manager uses
 * one under HOME and copies a legacy config into it only once. Logging state is process-wide, so
 * its test puts the root level back at the end.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <regex>

#include "core/logging.h"
#include "models/project.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Every field save is expected to write, in this order; the list is not alphabetical, so the
// comparison also needs Json to iterate keys in file order. not_a_field from the loaded file is
// absent here, so unknown keys are dropped on save.
const std::vector<std::string> KEY_ORDER = {"match_threshold",
                                            "refine_transitions",
                                            "fps",
                                            "autosave_interval",
                                            "undo_limit",
                                            "log_level",
                                            "language",
                                            "recent_projects",
                                            "update_skipped_version",
                                            "seen_messages",
                                            "capcut_templates",
                                            "capcut_default_template",
                                            "capcut_recent_export_folder",
                                            "capcut_export_name_pattern",
                                            "capcut_auto_validate",
                                            "capcut_auto_backup",
                                            "capcut_debug_mode",
                                            "capcut_music_volume_percent",
                                            "capcut_loop_music",
                                            "show_welcome"};

TEST(ConfigManager, PartialFileKeepsDefaultsAndSaveWritesAllKeysInOrder) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    write_file(base / "config.json", R"({"language": "en", "not_a_field": 1, "fps": "fast"})");
    ConfigManager manager(base);
    EXPECT_EQ(manager.config().language, "en");
    EXPECT_EQ(manager.config().fps, 30);  // wrong type keeps the default
    EXPECT_EQ(manager.config().match_threshold, 70.0);
    // Constructing the manager also creates a logs folder in the config folder.
    EXPECT_TRUE(fs::is_directory(base / "logs"));
    // A non-ASCII value, so the saved text shows how it is escaped.
    manager.config().seen_messages = {"ş"};
    manager.save();
    Json saved = Json::parse(read_file(base / "config.json"));
    std::vector<std::string> keys;
    for (auto& [k, v] : saved.items()) keys.push_back(k);
    EXPECT_EQ(keys, KEY_ORDER);
    EXPECT_NE(read_file(base / "config.json").find("\\u015f"), std::string::npos);  // ASCII only
    EXPECT_NE(read_file(base / "config.json").find("\n  \"fps\": 30"), std::string::npos);
}

TEST(ConfigManager, BrokenFilesGiveDefaults) {
    // An unterminated object, a valid JSON array instead of an object, and bytes that are not
    // valid UTF-8 must each give a config equal to the default one.
    for (const char* text : {"{broken", "[1, 2]", "\xff\xfe"}) {
        QTemporaryDir dir;
        write_file(fs::path(dir.path().toStdString()) / "config.json", text);
        ConfigManager manager(fs::path(dir.path().toStdString()));
        EXPECT_EQ(manager.config(), AppConfig{}) << text;
    }
}

TEST(ConfigManager, SaveFailureIsSwallowed) {
    QTemporaryDir dir;
    ConfigManager manager(fs::path(dir.path().toStdString()));
    fs::remove(manager.config_path());
    // A non-empty folder now occupies the config path, so writing the file must fail.
    fs::create_directories(manager.config_path() / "blocker");  // a folder where the file goes
    EXPECT_NO_THROW(manager.save());
}

TEST(ConfigManager, LegacyImportOnceIntoDefaultLocation) {
    QTemporaryDir home;
    const fs::path h = home.path().toStdString();
    const char* old_home = std::getenv("HOME");
    // HOME is restored at the end; when it was unset it comes back as an empty string.
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", h.c_str(), 1);
    write_file(h / ".vtl_builder" / "config.json", R"({"fps": 25})");
    {
        ConfigManager manager;
        EXPECT_EQ(manager.config_dir(), h / ".velnor_fenzo");
        EXPECT_EQ(manager.config().fps, 25);
        // The legacy file is copied byte for byte rather than rewritten by save.
        EXPECT_EQ(read_file(manager.config_path()), R"({"fps": 25})");
        manager.config().fps = 60;
        manager.save();
    }
    ConfigManager again;  // the new file exists: no second import
    EXPECT_EQ(again.config().fps, 60);
    ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(AppConfig, RecentAndTemplateLists) {
    AppConfig c;
    // Eleven adds to a list capped at ten drop the oldest, /p/0.json, and keep the newest first.
    for (int i = 0; i < 11; ++i) c.add_recent("/p/" + std::to_string(i) + ".json");
    ASSERT_EQ(c.recent_projects.size(), 10u);
    EXPECT_EQ(c.recent_projects.front(), "/p/10.json");
    EXPECT_EQ(c.recent_projects.back(), "/p/1.json");
    // Re-adding an existing path moves it to the front instead of duplicating it.
    c.add_recent("/p/5.json");
    EXPECT_EQ(c.recent_projects.front(), "/p/5.json");
    EXPECT_EQ(std::count(c.recent_projects.begin(), c.recent_projects.end(), "/p/5.json"), 1);

    c.add_template("/t/a");
    c.add_template("/t/a");
    c.add_template("/t/b");
    c.capcut_default_template = "/t/a";
    EXPECT_EQ(c.capcut_templates.size(), 2u);
    // Removing the template that is the default also clears the default.
    c.remove_template("/t/a");
    EXPECT_EQ(c.capcut_templates, std::vector<std::string>{"/t/b"});
    EXPECT_EQ(c.capcut_default_template, "");
    c.add_recent("relative.json");
    EXPECT_TRUE(fs::path(c.recent_projects.front()).is_absolute());
}

TEST(Logging, OneLineFormatAndSingleSetup) {
    QTemporaryDir dir;
    const fs::path logs = fs::path(dir.path().toStdString()) / "logs";
    auto root = setup_logging(logs, "warning");
    auto sinks_after_first = root_log_sink()->sinks().size();
    // A second setup adds no sinks but does apply the new level.
    setup_logging(logs, "debug");
    EXPECT_EQ(root_log_sink()->sinks().size(), sinks_after_first);
    EXPECT_EQ(root_log_level(), spdlog::level::debug);
    get_logger("vtl.core")->warn("Could not import old settings: {}", "x");
    root->flush();
    get_logger("vtl.core")->flush();
    const std::string text = read_file(logs / "app.log");
    // Expected line: date, time with comma-separated milliseconds, upper-case level in brackets,
    // logger name, message.
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(
            R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[WARNING\] vtl\.core: Could not import old settings: x\n)")))
        << text;
    EXPECT_EQ(parse_log_level("bogus"), spdlog::level::info);
    // The level is process-wide, so it is reset to info for later tests.
    set_root_log_level(spdlog::level::info);
}

}  // namespace
}  // namespace vf
