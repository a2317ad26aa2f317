#include "capcut/report_digest.h"

#include <algorithm>
#include <filesystem>

namespace vf {

namespace fs = std::filesystem;

namespace {

MediaWord media_word(const std::string& category) {
    if (category == "audios" || category == "sound") return MediaWord::Audio;
    if (category == "images" || category == "photos") return MediaWord::Picture;
    return MediaWord::Video;
}

// Both separators count: a template made on Windows names its files with backslashes.
std::vector<std::string> folder_parts(const std::string& file) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : file) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;  // the last part, the file name, is left out
}

}  // namespace

std::string missing_file_message(const char* lead, const std::string& category,
                                 const std::string& name, const fs::path& file) {
    return std::string(lead) + " for " + category + " material '" + name + "': " + file.string();
}

std::optional<MissingFile> parse_missing_file(const std::string& message) {
    for (const std::string lead : {MISSING_ASSET, MISSING_CACHE}) {
        const std::string opening = lead + " for ";
        if (!message.starts_with(opening)) continue;
        const size_t category_end = message.find(" material '", opening.size());
        // The name may hold "': " itself; the file follows the last one.
        const size_t file_mark = message.rfind("': ");
        if (category_end == std::string::npos || file_mark == std::string::npos ||
            file_mark < category_end)
            return std::nullopt;
        return MissingFile{message.substr(opening.size(), category_end - opening.size()),
                           message.substr(file_mark + 3)};
    }
    return std::nullopt;
}

std::string shared_folder(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    std::vector<std::string> common = folder_parts(files.front());
    for (const std::string& file : files) {
        const std::vector<std::string> parts = folder_parts(file);
        const auto end = std::mismatch(common.begin(), common.end(), parts.begin(), parts.end());
        common.erase(end.first, common.end());
    }
    // "" (a POSIX root) and "C:" alone say nothing about where the files were.
    const size_t meaningful = std::count_if(common.begin(), common.end(), [](const std::string& p) {
        return !p.empty() && !(p.size() == 2 && p[1] == ':');
    });
    if (meaningful == 0) return {};
    std::string folder;
    for (size_t i = 0; i < common.size(); ++i) folder += (i ? "/" : "") + common[i];
    return folder;
}

ReportDigest digest_report(const ValidationReport& report) {
    ReportDigest digest;
    for (const ValidationIssue& issue : report.errors()) {
        const auto missing = issue.code == "PV_ASSET" ? parse_missing_file(issue.message)
                                                      : std::optional<MissingFile>();
        if (missing) {
            const MediaWord kind = media_word(missing->category);
            auto group = std::find_if(digest.missing_media.begin(), digest.missing_media.end(),
                                      [kind](const MissingMedia& m) { return m.kind == kind; });
            if (group == digest.missing_media.end())
                group = digest.missing_media.insert(group, MissingMedia{kind, {}, {}});
            if (std::find(group->files.begin(), group->files.end(), missing->file) ==
                group->files.end())
                group->files.push_back(missing->file);
            continue;
        }
        auto same =
            std::find_if(digest.other_errors.begin(), digest.other_errors.end(),
                         [&](const RepeatedError& e) { return e.first.code == issue.code; });
        if (same == digest.other_errors.end())
            digest.other_errors.push_back({issue, 1});
        else
            ++same->count;
    }
    for (MissingMedia& group : digest.missing_media) group.folder = shared_folder(group.files);
    return digest;
}

}  // namespace vf
