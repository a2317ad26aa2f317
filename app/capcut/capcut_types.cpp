#include "capcut/capcut_types.h"

#include <cmath>
#include <limits>

namespace vf {

std::int64_t seconds_to_us(double seconds) {
    if (std::isnan(seconds)) return 0;
    // The default rounding mode rounds half-way cases to the even neighbour.
    const double us = std::nearbyint(seconds * static_cast<double>(MICROS));
    constexpr double LIMIT = 9223372036854775807.0;  // 2^63, the first value out of range
    if (us >= LIMIT) return std::numeric_limits<std::int64_t>::max();
    if (us < -LIMIT) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(us);
}

const char* to_string(IssueLevel level) {
    switch (level) {
        case IssueLevel::Error:
            return "ERROR";
        case IssueLevel::Warning:
            return "WARNING";
        case IssueLevel::Info:
            return "INFO";
    }
    return "ERROR";
}

std::string ValidationIssue::text() const {
    return std::string("[") + to_string(level) + "] " + code + ": " + message;
}

void ValidationReport::error(std::string code, std::string message) {
    issues.push_back({IssueLevel::Error, std::move(code), std::move(message)});
}

void ValidationReport::warning(std::string code, std::string message) {
    issues.push_back({IssueLevel::Warning, std::move(code), std::move(message)});
}

void ValidationReport::info(std::string code, std::string message) {
    issues.push_back({IssueLevel::Info, std::move(code), std::move(message)});
}

namespace {
std::vector<ValidationIssue> of_level(const std::vector<ValidationIssue>& issues,
                                      IssueLevel level) {
    std::vector<ValidationIssue> out;
    for (const auto& issue : issues)
        if (issue.level == level) out.push_back(issue);
    return out;
}
}  // namespace

std::vector<ValidationIssue> ValidationReport::errors() const {
    return of_level(issues, IssueLevel::Error);
}

std::vector<ValidationIssue> ValidationReport::warnings() const {
    return of_level(issues, IssueLevel::Warning);
}

bool ValidationReport::ok() const {
    for (const auto& issue : issues)
        if (issue.level == IssueLevel::Error) return false;
    return true;
}

ValidationReport ValidationReport::merged(const ValidationReport& other) const {
    ValidationReport out;
    out.subject = subject.empty() ? other.subject : subject;
    out.issues = issues;
    out.issues.insert(out.issues.end(), other.issues.begin(), other.issues.end());
    return out;
}

std::string ValidationReport::summary() const {
    size_t n_errors = 0;
    size_t n_warnings = 0;
    for (const auto& issue : issues) {
        if (issue.level == IssueLevel::Error) ++n_errors;
        if (issue.level == IssueLevel::Warning) ++n_warnings;
    }
    return subject + ": " + std::to_string(n_errors) + " error(s), " + std::to_string(n_warnings) +
           " warning(s)";
}

std::string TemplateInfo::resolution() const {
    if (width == 0 || height == 0) return "\u2014";
    return std::to_string(width) + "x" + std::to_string(height);
}

std::optional<TemplateAudio> parse_template_audio(const std::string& text) {
    if (text == "music") return TemplateAudio::Music;
    if (text == "all") return TemplateAudio::All;
    if (text == "none") return TemplateAudio::None;
    return std::nullopt;
}

}  // namespace vf
