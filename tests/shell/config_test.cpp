#include "shell/config.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "models/project.h"
#include "shell/app_context.h"
#include "shell/log_setup.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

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
                                            "capcut_template_audio",
                                            "capcut_captions",
                                            "show_welcome",
                                            "render_size",
                                            "render_crf",
                                            "render_fit",
                                            "render_motion",
                                            "render_burn_subtitles",
                                            "render_folder"};

TEST(ConfigManager, PartialFileKeepsDefaultsAndSaveWritesAllKeysInOrder) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    write_file(base / "config.json", R"({"language": "en", "not_a_field": 1, "fps": "fast"})");
    ConfigManager manager(base);
    EXPECT_EQ(manager.config().language, "en");
    EXPECT_EQ(manager.config().fps, 30);  // wrong type keeps the default
    EXPECT_EQ(manager.config().match_threshold, 70.0);
    EXPECT_TRUE(fs::is_directory(base / "logs"));
    manager.config().seen_messages = {"ş"};
    manager.save();
    Json saved = Json::parse(read_file(base / "config.json"));
    std::vector<std::string> keys;
    for (auto& [k, v] : saved.items()) keys.push_back(k);
    EXPECT_EQ(keys, KEY_ORDER);
    EXPECT_NE(read_file(base / "config.json").find("\\u015f"), std::string::npos);  // ASCII only
    EXPECT_NE(read_file(base / "config.json").find("\n  \"fps\": 30"), std::string::npos);
}

std::vector<fs::path> broken_copies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("config.json.broken-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// A broken file is kept beside the fresh one, so the template library and recent projects
// it holds can still be recovered, and the problem waits for the log and the window.
TEST(ConfigManager, BrokenFileIsKeptAsideAndReported) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& text :
         {std::string(R"({"capcut_templates": ["/t/a"], "recent_projects": ["/p/x.json"])"),
          std::string("[1, 2]"), std::string("\xff\xfe"), deep}) {
        SCOPED_TRACE(text.substr(0, 40));
        QTemporaryDir dir;
        const fs::path base = dir.path().toStdString();
        write_file(base / "config.json", text);
        ConfigManager manager(base);
        EXPECT_EQ(manager.config(), AppConfig{});
        const auto copies = broken_copies(base);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), text);
        EXPECT_NE(manager.load_problem().find(copies[0].filename().string()), std::string::npos)
            << manager.load_problem();
        manager.save();
        EXPECT_EQ(read_file(copies[0]), text) << "saving the defaults keeps the broken copy";
    }
    QTemporaryDir fine;
    ConfigManager manager(fs::path(fine.path().toStdString()));
    EXPECT_EQ(manager.load_problem(), "");
}

TEST(ConfigManager, LoadProblemReachesTheLogOnceLoggingIsSetUp) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    write_file(base / "config.json", "{broken");
    std::ostringstream lines;
    auto capture = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    root_log_sink()->add_sink(capture);
    auto context = AppContext::create_in(base);
    root_log_sink()->remove_sink(capture);
    const std::string problem = context->config_manager->load_problem();
    EXPECT_FALSE(problem.empty());
    EXPECT_NE(lines.str().find(problem), std::string::npos) << lines.str();
}

TEST(ConfigManager, SaveFailureIsSwallowed) {
    QTemporaryDir dir;
    ConfigManager manager(fs::path(dir.path().toStdString()));
    fs::remove(manager.config_path());
    fs::create_directories(manager.config_path() / "blocker");  // a folder where the file goes
    EXPECT_NO_THROW(manager.save());
}

TEST(ConfigManager, LegacyImportOnceIntoDefaultLocation) {
    QTemporaryDir home;
    const fs::path h = home.path().toStdString();
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", h.c_str(), 1);
    write_file(h / ".vtl_builder" / "config.json", R"({"fps": 25})");
    {
        ConfigManager manager;
        EXPECT_EQ(manager.config_dir(), h / ".velnor_fenzo");
        EXPECT_EQ(manager.config().fps, 25);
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
    for (int i = 0; i < 11; ++i) c.add_recent("/p/" + std::to_string(i) + ".json");
    ASSERT_EQ(c.recent_projects.size(), 10u);
    EXPECT_EQ(c.recent_projects.front(), "/p/10.json");
    EXPECT_EQ(c.recent_projects.back(), "/p/1.json");
    c.add_recent("/p/5.json");
    EXPECT_EQ(c.recent_projects.front(), "/p/5.json");
    EXPECT_EQ(std::count(c.recent_projects.begin(), c.recent_projects.end(), "/p/5.json"), 1);

    c.add_template("/t/a");
    c.add_template("/t/a");
    c.add_template("/t/b");
    c.capcut_default_template = "/t/a";
    EXPECT_EQ(c.capcut_templates.size(), 2u);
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
    setup_logging(logs, "debug");
    EXPECT_EQ(root_log_sink()->sinks().size(), sinks_after_first);
    EXPECT_EQ(root_log_level(), spdlog::level::debug);
    get_logger("velnor-fenzo.core")->warn("Could not import old settings: {}", "x");
    root->flush();
    get_logger("velnor-fenzo.core")->flush();
    const std::string text = read_file(logs / "app.log");
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(
            R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[WARNING\] velnor-fenzo\.core: Could not import old settings: x\n)")))
        << text;
    EXPECT_EQ(parse_log_level("bogus"), spdlog::level::info);
    set_root_log_level(spdlog::level::info);
}

}  // namespace
}  // namespace vf
