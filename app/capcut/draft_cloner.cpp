#include "capcut/draft_cloner.h"

#include <zip.h>

#include <QDir>
#include <QString>
#include <cctype>
#include <ctime>
#include <system_error>

#include "capcut/capcut_types.h"
#include "capcut/draft_layout.h"
#include "platform/file_access.h"
#include "platform/file_sync.h"
#include "platform/utf8_path.h"
#include "utils/log.h"
#include "utils/path_rules.h"
#include "utils/time_format.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

#ifdef ZIP_LENGTH_TO_END
constexpr zip_int64_t WHOLE_FILE = ZIP_LENGTH_TO_END;
#else
constexpr zip_int64_t WHOLE_FILE = 0;  // libzip before 1.10 reads to the end on 0
#endif

// libzip takes UTF-8 file names on every platform.
std::string utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Content, permission bits and access and modification times of one regular file.
void copy_regular_file(const fs::path& from, const fs::path& to) {
    const platform::FileTimes times = platform::file_times(from);
    fs::copy_file(from, to, fs::copy_options::none);
    fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
    platform::set_file_times(to, times);
}

// CapCut marks a draft it has open with a ".locked" file; a copy carrying it would look
// open in another CapCut window to CapCut, and the new draft is open nowhere.
bool is_capcut_lock(const fs::path& name) {
    std::string text = name.string();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == ".locked";
}

void copy_tree(const fs::path& from, const fs::path& to,
               const DraftCloner::CancelQuery& cancelled) {
    fs::create_directory(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (cancelled && cancelled()) throw ExportCancelled();
        if (is_capcut_lock(entry.path().filename())) continue;
        const fs::path target = to / entry.path().filename();
        const fs::file_status st = entry.symlink_status();
        if (fs::is_symlink(st)) {
            fs::copy_symlink(entry.path(), target);
        } else if (fs::is_directory(st)) {
            copy_tree(entry.path(), target, cancelled);
        } else if (fs::is_regular_file(st)) {
            copy_regular_file(entry.path(), target);
        } else {
            // Reading a pipe or device would block or never end.
            throw CloneError("Clone failed: not a regular file, folder or link: " +
                             entry.path().string());
        }
    }
}

std::string local_stamp() {
    return format_local_now("%Y%m%d_%H%M%S");
}

std::string zip_message(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Adds every file below the folder to the archive under its relative path.
void add_files(zip_t* archive, const fs::path& folder, const fs::path& archive_path) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec) || it->path() == archive_path) continue;
        const std::string name = it->path().lexically_relative(folder).generic_string();
        zip_source_t* source = zip_source_file(archive, utf8(it->path()).c_str(), 0, WHOLE_FILE);
        if (!source)
            throw CloneError("Backup failed: " + it->path().string() + ": " +
                             zip_strerror(archive));
        const zip_int64_t index =
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            throw CloneError("Backup failed: " + name + ": " + zip_strerror(archive));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     0) != 0)
            throw CloneError("Backup failed: " + name + ": " + zip_strerror(archive));
    }
    if (ec) throw CloneError("Backup failed: " + ec.message());
}

}  // namespace

namespace {

// Files below the folder, lock files only when `with_locks`.
std::size_t count_files_below(const fs::path& folder, bool with_locks) {
    std::size_t count = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) continue;
        if (with_locks || !is_capcut_lock(it->path().filename())) ++count;
    }
    return count;
}

}  // namespace

std::size_t count_files(const fs::path& folder) {
    return count_files_below(folder, true);
}

fs::path DraftCloner::clone(const fs::path& template_dir, const fs::path& target_dir,
                            const Progress& progress, const CancelQuery& cancelled) {
    const fs::path source = absolute_folder(template_dir);
    const fs::path target = absolute_folder(target_dir);
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        throw CloneError("Template folder not found: " + source.string());
    if (fs::exists(fs::symlink_status(target, ec)))
        throw CloneError("Target already exists (never overwritten): " + target.string());
    if (path_below(platform::utf8_text(target), platform::utf8_text(source)))
        throw CloneError("Target folder cannot be inside the template folder");
    if (progress) progress("Cloning template to " + target.string());
    try {
        fs::create_directories(target.parent_path());
        copy_tree(source, target, cancelled);
    } catch (const fs::filesystem_error& e) {
        throw CloneError(std::string("Clone failed: ") + e.what());
    }
    // Lock files are left behind on purpose.
    const std::size_t expected = count_files_below(source, false);
    const std::size_t copied = count_files(target);
    if (copied != expected)
        throw CloneError("Clone incomplete: " + std::to_string(copied) + "/" +
                         std::to_string(expected) + " files copied");
    get_logger("velnor-fenzo.capcut")
        ->info("Cloned {} files: {} -> {}", copied, source.string(), target.string());
    return target;
}

fs::path DraftCloner::backup(const fs::path& template_dir, const fs::path& backup_dir) {
    fs::create_directories(backup_dir);
    const fs::path source = absolute_folder(template_dir);
    std::string name = source.filename().string();
    if (name.empty()) name = "template";
    const fs::path archive_path =
        absolute_folder(backup_dir) / (name + "_" + local_stamp() + ".zip");
    int code = 0;
    zip_t* archive = zip_open(utf8(archive_path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw CloneError("Backup failed: " + zip_message(code));
    try {
        add_files(archive, source, archive_path);
    } catch (const CloneError&) {
        zip_discard(archive);
        throw;
    }
    // libzip writes to a temporary file and renames it into place on close.
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw CloneError("Backup failed: " + reason);
    }
    platform::sync_file(archive_path);
    get_logger("velnor-fenzo.capcut")->info("Template backed up: {}", archive_path.string());
    return archive_path;
}

std::string default_drafts_dir() {
    fs::path candidate;
#if defined(__APPLE__)
    const QString home = QDir::homePath();
    if (home.isEmpty()) return "";
    candidate = platform::utf8_path(home.toStdString()) / "Movies" / "CapCut" / "User Data" /
                "Projects" / "com.lveditor.draft";
#elif defined(_WIN32)
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty()) return "";
    candidate = platform::utf8_path(local.toStdString()) / "CapCut" / "User Data" / "Projects" /
                "com.lveditor.draft";
#else
    return "";
#endif
    std::error_code ec;
    return fs::is_directory(candidate, ec) ? platform::utf8_text(candidate) : std::string();
}

}  // namespace vf
