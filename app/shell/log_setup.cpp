#include "shell/log_setup.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <mutex>

namespace vf {

Logger setup_logging(const std::filesystem::path& log_dir, const std::string& level) {
    static std::mutex setup_mutex;
    std::lock_guard lock(setup_mutex);
    set_root_log_level(parse_log_level(level));
    Logger root = get_logger("velnor-fenzo");
    auto sink = root_log_sink();
    if (!sink->sinks().empty()) return root;

    std::filesystem::create_directories(log_dir);
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (log_dir / "app.log").string(), LOG_MAX_BYTES, LOG_BACKUP_COUNT);
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    file->set_formatter(make_log_formatter());
    err->set_formatter(make_log_formatter());
    sink->add_sink(file);
    sink->add_sink(err);
    return root;
}

void set_console_log_level(spdlog::level::level_enum level) {
    for (auto& sink : root_log_sink()->sinks())
        if (std::dynamic_pointer_cast<spdlog::sinks::stderr_sink_mt>(sink)) sink->set_level(level);
}

}  // namespace vf
