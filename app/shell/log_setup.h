#pragma once
// Where the program's log goes: the rotating "app.log" in the log folder and standard
// error, attached once to the root sink of the logger tree (utils/log), which every layer
// writes to without knowing about files.
#include <filesystem>
#include <string>

#include "utils/log.h"

namespace vf {

inline constexpr size_t LOG_MAX_BYTES = 2097152;
inline constexpr size_t LOG_BACKUP_COUNT = 5;

// Sets the root level and, on the first call only, attaches the rotating "app.log" in
// log_dir and standard error to the root sink.
Logger setup_logging(const std::filesystem::path& log_dir, const std::string& level = "INFO");

// Raises the threshold of the standard-error handler only (the command-line tool keeps
// its terminal for progress and results; the log file still gets everything).
void set_console_log_level(spdlog::level::level_enum level);

}  // namespace vf
