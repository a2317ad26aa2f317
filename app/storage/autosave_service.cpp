#include "storage/autosave_service.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/process_alive.h"
#include "utils/json_guard.h"
#include "utils/log.h"
#include "utils/write_file.h"

namespace vf {
namespace fs = std::filesystem;

namespace {

// Larger than any process id of Linux, macOS or Windows, small enough for a double.
constexpr long long MAX_PID = 0xffffffffLL;

Logger log() {
    return get_logger("velnor-fenzo.storage");
}

bool remove_quietly(const fs::path& path, const char* what_format) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        if (std::string(what_format) == "lock")
            log()->error("Could not remove session lock: {}", ec.message());
        else
            log()->error("Could not remove autosave {}: {}", path.string(), ec.message());
        return false;
    }
    return true;
}

bool is_lock_name(const std::string& name) {
    if (name == "session.lock") return true;
    return name.size() > 13 && name.rfind("session.", 0) == 0 &&
           name.compare(name.size() - 5, 5, ".lock") == 0;
}

std::optional<Json> read_lock(const fs::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream ss;
        ss << in.rdbuf();
        Json j = parse_json_text(ss.str());
        if (!j.is_object()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The lock's process id; missing or empty means 0 (no process). Anything else that is not
// a whole number (text, a fraction, a number no process can have) makes the lock
// unreadable: it might belong to a live session, so it is neither offered nor deleted.
std::optional<long long> lock_pid(const Json& lock) {
    auto it = lock.find("pid");
    if (it == lock.end() || it->is_null()) return 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        if (value > static_cast<unsigned long long>(MAX_PID)) return std::nullopt;
        return static_cast<long long>(value);
    }
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > MAX_PID)
            return std::nullopt;
        return static_cast<long long>(value);
    }
    if (!it->is_string()) return std::nullopt;
    const std::string text = it->get<std::string>();
    if (text.empty()) return 0;
    const std::size_t digits_from = text.front() == '-' ? 1 : 0;
    if (text.size() == digits_from || text.size() - digits_from > 12 ||
        text.find_first_not_of("0123456789", digits_from) != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

std::string text_member(const Json& lock, const char* key) {
    auto it = lock.find(key);
    return it != lock.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool pid_alive(long long pid) {
    return platform::may_be_alive(pid);
}

AutosaveService::AutosaveService(const ProjectRepository& repository, fs::path config_dir,
                                 int interval_seconds, QObject* parent)
    : QObject(parent), repository_(repository), config_dir_(std::move(config_dir)) {
    timer_.setInterval(std::max(MIN_INTERVAL_S, interval_seconds) * 1000);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(false); });
}

void AutosaveService::attach(ProjectProvider project, PathProvider path, DirtyProvider dirty) {
    project_ = std::move(project);
    path_ = std::move(path);
    dirty_ = std::move(dirty);
}

void AutosaveService::start() {
    timer_.start();
}
void AutosaveService::stop() {
    timer_.stop();
}

fs::path AutosaveService::lock_path() const {
    return config_dir_ / ("session." + std::to_string(platform::current_process_id()) + ".lock");
}

fs::path AutosaveService::recovery_path() const {
    return config_dir_ / ("recovery." + std::to_string(platform::current_process_id()) +
                          ".timeline.json.autosave");
}

void AutosaveService::tick(bool force) {
    if (!project_ || !path_ || !dirty_) return;
    Project* project = project_();
    if (!project) return;
    if (!force && !dirty_()) return;
    const std::optional<std::string> project_path = path_();
    const std::string target =
        project_path ? ProjectRepository::autosave_path(*project_path) : recovery_path().string();
    try {
        repository_.save(*project, target);
    } catch (const std::exception& e) {
        log()->error("Autosave failed: {}", e.what());
        emit failed(QString::fromStdString(e.what()));
        return;
    }
    write_lock(target, project_path);
    emit saved(QString::fromStdString(target));
}

void AutosaveService::write_lock(const std::string& autosave_path,
                                 const std::optional<std::string>& project_path) {
    Json lock{{"autosave", autosave_path},
              {"project", project_path ? Json(*project_path) : Json(nullptr)},
              {"pid", static_cast<long long>(platform::current_process_id())}};
    try {
        fs::create_directories(config_dir_);
        platform::ReplaceOptions options;
        options.temp_prefix = ".session_";
        write_file_atomically(
            lock_path(), lock.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", options);
    } catch (const std::exception& e) {
        log()->error("Could not write session lock: {}", e.what());
    }
}

void AutosaveService::clear_lock() {
    remove_quietly(lock_path(), "lock");
    if (offered_lock_) {
        remove_quietly(*offered_lock_, "lock");
        offered_lock_.reset();
    }
}

void AutosaveService::discard_autosave(const std::optional<std::string>& project_path) {
    remove_quietly(recovery_path(), "autosave");
    if (project_path) remove_quietly(ProjectRepository::autosave_path(*project_path), "autosave");
}

std::optional<std::string> AutosaveService::pending_recovery() {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(config_dir_, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) return std::nullopt;
    std::sort(entries.begin(), entries.end());

    const std::string own = lock_path().filename().string();
    const long long own_pid = platform::current_process_id();
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (!is_lock_name(name) || name == own) continue;
        const std::optional<Json> lock = read_lock(entry);
        if (!lock) continue;  // unreadable locks are neither offered nor deleted
        const std::optional<long long> pid = lock_pid(*lock);
        if (!pid) continue;
        if (*pid != own_pid && pid_alive(*pid)) continue;

        const std::string autosave = text_member(*lock, "autosave");
        if (autosave.empty() || !fs::is_regular_file(autosave, ec)) {
            remove_quietly(entry, "lock");
            continue;
        }
        std::string project = text_member(*lock, "project");
        const fs::path autosave_path(autosave);
        const std::string suffix = AUTOSAVE_SUFFIX;
        if (project.empty() && autosave.size() > suffix.size() &&
            autosave.compare(autosave.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            autosave_path.filename().string().rfind("recovery.", 0) != 0) {
            project = autosave.substr(0, autosave.size() - suffix.size());
        }
        if (!project.empty() && fs::exists(project, ec)) {
            std::error_code e1, e2;
            auto project_time = fs::last_write_time(project, e1);
            auto autosave_time = fs::last_write_time(autosave_path, e2);
            if (!e1 && !e2 && project_time >= autosave_time) {
                log()->info("Ignoring autosave older than saved project: {}", autosave);
                remove_quietly(entry, "lock");
                continue;
            }
        }
        offered_lock_ = entry;
        return autosave;
    }
    return std::nullopt;
}

}  // namespace vf
