#pragma once
// The program's logger tree: every logger is a child of the root "velnor-fenzo" and writes
// through the root's sinks, so one set-up call (setup_logging in shell/log_setup) serves
// them all. Every layer logs through this; only the shell decides where the lines go.
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace vf {

using Logger = std::shared_ptr<spdlog::logger>;

// The sink every "velnor-fenzo" logger writes to; handlers (file, standard error, the log
// console) are attached to it.
std::shared_ptr<spdlog::sinks::dist_sink_mt> root_log_sink();

// Returns the logger of that name ("velnor-fenzo" or "velnor-fenzo.something"), creating it on
// first use.
Logger get_logger(const std::string& name);

// Sets the level of the root and of every child logger.
void set_root_log_level(spdlog::level::level_enum level);
spdlog::level::level_enum root_log_level();

// Parses DEBUG/INFO/WARNING/ERROR/CRITICAL case-insensitively; anything else gives info.
spdlog::level::level_enum parse_log_level(const std::string& name);

// The line format shared by every handler:
// "2026-01-31 12:00:00,123 [INFO] velnor-fenzo.core: message".
std::unique_ptr<spdlog::formatter> make_log_formatter();

}  // namespace vf
