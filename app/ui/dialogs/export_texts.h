#pragma once
// The texts the export dialog writes: log lines for the export's findings, the export
// folder's name, file sizes.
#include <cstdint>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"

namespace vf {

// Log lines for findings: asset-cache, size and template-folder findings grouped by level
// and code (one line per group), every other finding as its own line, in order.
std::vector<std::string> format_issues_for_log(const std::vector<ValidationIssue>& issues);
// The export folder's name from a pattern with {name}, {date}, {time} and {timestamp};
// characters a folder name cannot hold are removed, and an empty result is "export".
std::string expand_pattern(const std::string& pattern, const std::string& project_name);
// "1023 B", "1.5 KB", "3072.0 GB" (gigabytes are the largest unit).
std::string human_size(std::int64_t size);

}  // namespace vf
