/*
 * Keeps every logger in spdlog's registry writing into one shared distributing sink, with a
 * process-wide level that new loggers take at creation and that set_root_log_level pushes to
 * existing ones. Both functions hold the same mutex, so a logger is either created with the new
 * level or is already registered when that level is applied.
 */
#include "log.h"

#include <spdlog/pattern_formatter.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace vf {
namespace {

// Read whenever a logger is created; changing it alone leaves existing loggers untouched.
std::atomic<int> g_level{spdlog::level::info};

class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        // trace prints as DEBUG, keeping output within the names parse_log_level reads back; off
        // and anything unlisted print INFO.
        const char* name = "INFO";
        switch (msg.level) {
            case spdlog::level::trace:
            case spdlog::level::debug:
                name = "DEBUG";
                break;
            case spdlog::level::info:
                name = "INFO";
                break;
            case spdlog::level::warn:
                name = "WARNING";
                break;
            case spdlog::level::err:
                name = "ERROR";
                break;
            case spdlog::level::critical:
                name = "CRITICAL";
                break;
            default:
                break;
        }
        dest.append(name, name + std::char_traits<char>::length(name));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }
};

std::mutex& creation_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::shared_ptr<spdlog::sinks::dist_sink_mt> root_log_sink() {
    static auto sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
    return sink;
}

Logger get_logger(const std::string& name) {
    std::lock_guard lock(creation_mutex());
    // A name already registered comes back as is, whatever its sinks; the lock keeps two threads
    // from both creating and registering the same name.
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = std::make_shared<spdlog::logger>(name, root_log_sink());
    logger->set_level(static_cast<spdlog::level::level_enum>(g_level.load()));
    // Lines at info or above flush the shared sink at once.
    logger->flush_on(spdlog::level::info);
    spdlog::register_logger(logger);
    return logger;
}

void set_root_log_level(spdlog::level::level_enum level) {
    std::lock_guard lock(creation_mutex());
    g_level = level;
    spdlog::apply_all([level](const Logger& l) {
        // Only the root name itself or the root name followed by a dot matches; other registered
        // loggers keep their level.
        if (l->name() == "velnor-fenzo" || l->name().rfind("velnor-fenzo.", 0) == 0)
            l->set_level(level);
    });
}

spdlog::level::level_enum root_log_level() {
    return static_cast<spdlog::level::level_enum>(g_level.load());
}

spdlog::level::level_enum parse_log_level(const std::string& name) {
    std::string upper = name;
    // Casting through unsigned char keeps bytes above 127 valid for toupper; "warn" or "trace"
    // still falls through to info.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "DEBUG") return spdlog::level::debug;
    if (upper == "WARNING") return spdlog::level::warn;
    if (upper == "ERROR") return spdlog::level::err;
    if (upper == "CRITICAL") return spdlog::level::critical;
    return spdlog::level::info;
}

std::unique_ptr<spdlog::formatter> make_log_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e [%*] %n: %v");
    return formatter;
}

}  // namespace vf
