#pragma once
// The long-lived services, built once at start-up and handed explicitly to whoever
// needs them.
#include <memory>

#include "matching/scene_matcher.h"
#include "shell/config.h"
#include "storage/project_repository.h"
#include "story/story_parser.h"
#include "subtitle/srt_parser.h"
#include "timeline/timeline_builder.h"
#include "utils/log.h"

namespace vf {

struct AppContext {
    std::unique_ptr<ConfigManager> config_manager;
    Logger logger;
    std::unique_ptr<ProjectRepository> repository;
    std::unique_ptr<StoryParser> story_parser;
    std::unique_ptr<SrtParser> srt_parser;
    std::unique_ptr<SceneMatcher> matcher;
    std::unique_ptr<TimelineBuilder> builder;

    AppConfig& config() { return config_manager->config(); }
    const AppConfig& config() const { return config_manager->config(); }

    // The configuration at its default location, logging set up from it, and the
    // services configured from it.
    static std::unique_ptr<AppContext> create();
    // The same with the configuration in another folder (tests, the command line).
    static std::unique_ptr<AppContext> create_in(const std::filesystem::path& config_dir);

private:
    static std::unique_ptr<AppContext> build(std::unique_ptr<ConfigManager> manager);
};

}  // namespace vf
