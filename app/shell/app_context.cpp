/*
 * Builds AppContext. The two factories differ only in where ConfigManager keeps its files. build()
 * sets up logging from the loaded configuration, reports any load problem and then creates each
 * service from the configuration's values.
 */
#include "shell/app_context.h"

#include "shell/log_setup.h"

namespace vf {

std::unique_ptr<AppContext> AppContext::create() {
    return build(std::make_unique<ConfigManager>());
}

std::unique_ptr<AppContext> AppContext::create_in(const std::filesystem::path& config_dir) {
    return build(std::make_unique<ConfigManager>(config_dir));
}

std::unique_ptr<AppContext> AppContext::build(std::unique_ptr<ConfigManager> manager) {
    auto context = std::make_unique<AppContext>();
    const AppConfig& config = manager->config();
    // Logging starts here because ConfigManager only stores its load problem; this is the first
    // point where it can be logged.
    context->logger = setup_logging(manager->log_dir(), config.log_level);
    if (!manager->load_problem().empty())
        get_logger("velnor-fenzo.core")->error("{}", manager->load_problem());
    context->repository = std::make_unique<ProjectRepository>();
    context->story_parser = std::make_unique<StoryParser>();
    context->srt_parser = std::make_unique<SrtParser>();
    context->matcher = std::make_unique<SceneMatcher>(config.match_threshold);
    context->builder = std::make_unique<TimelineBuilder>(config.refine_transitions);
    // Moving the unique_ptr does not move the ConfigManager itself, so the config reference used
    // above stays valid.
    context->config_manager = std::move(manager);
    return context;
}

}  // namespace vf
