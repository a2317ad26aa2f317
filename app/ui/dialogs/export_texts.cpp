#include "ui/dialogs/export_texts.h"

#include <fmt/format.h>

#include <QDateTime>
#include <ctime>
#include <map>
#include <string_view>

#include "utils/ascii.h"

namespace vf {

namespace {

bool is_grouped_code(const std::string& code) {
    return code == "PV_ASSET_CACHE" || code == "AR_SIZE" || code == "TPL_FOLDER";
}

std::string local_time_text(std::time_t when, const QString& format) {
    return QDateTime::fromSecsSinceEpoch(when).toString(format).toStdString();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> format_issues_for_log(const std::vector<ValidationIssue>& issues) {
    std::vector<std::string> lines;
    std::vector<std::pair<IssueLevel, std::string>> group_order;
    std::map<std::pair<IssueLevel, std::string>, std::vector<const ValidationIssue*>> groups;
    for (const auto& issue : issues) {
        if (!is_grouped_code(issue.code)) {
            lines.push_back(issue.text());
            continue;
        }
        auto key = std::make_pair(issue.level, issue.code);
        auto& members = groups[key];
        if (members.empty()) group_order.push_back(key);
        members.push_back(&issue);
    }
    for (const auto& key : group_order) {
        const auto& members = groups[key];
        if (members.size() == 1) {
            lines.push_back(members.front()->text());
            continue;
        }
        const std::string& first = members.front()->message;
        const auto colon = first.find(':');
        const std::string sample =
            colon == std::string::npos ? first : std::string(ascii::trim(first.substr(0, colon)));
        lines.push_back(fmt::format("[{}] {}: {} instances ({}...)", to_string(key.first),
                                    key.second, members.size(), sample));
    }
    return lines;
}

std::string expand_pattern(const std::string& pattern, const std::string& project_name) {
    const std::time_t now = std::time(nullptr);
    std::string name = pattern;
    replace_all(name, "{name}", project_name);
    replace_all(name, "{date}", local_time_text(now, QStringLiteral("yyyyMMdd")));
    replace_all(name, "{time}", local_time_text(now, QStringLiteral("HHmmss")));
    replace_all(name, "{timestamp}", std::to_string(static_cast<long long>(now)));
    std::string kept;
    for (char c : name) {
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) kept += c;
    }
    kept = std::string(ascii::trim(kept));
    return kept.empty() ? "export" : kept;
}

std::string human_size(std::int64_t size) {
    if (size < 1024) return fmt::format("{} B", size);
    const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(size);
    int unit = -1;
    while (unit < 2 && (unit < 0 || value >= 1024.0)) {
        value /= 1024.0;
        ++unit;
    }
    return fmt::format("{:.1f} {}", value, units[unit]);
}

}  // namespace vf
