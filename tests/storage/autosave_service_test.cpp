#include "storage/autosave_service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

struct Fixture {
    QTemporaryDir dir;
    fs::path config_dir = fs::path(dir.path().toStdString()) / "config";
    ProjectRepository repo;
    Project project;
    std::optional<std::string> path;
    bool dirty = false;
    AutosaveService service{repo, config_dir, 30};

    Fixture() {
        test::ensure_gui_app();
        fs::create_directories(config_dir);
        service.attach([this] { return &project; }, [this] { return path; },
                       [this] { return dirty; });
    }
    Json lock_json() const { return Json::parse(read_file(service.lock_path())); }
};

void set_mtime(const fs::path& p, int seconds_from_now) {
    fs::last_write_time(p,
                        fs::file_time_type::clock::now() + std::chrono::seconds(seconds_from_now));
}

// Runs body in a forked child that stays alive until killed; returns its pid once the
// child reported readiness.
pid_t spawn_child(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body();
        char ok = 1;
        (void)!::write(fds[1], &ok, 1);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char ok = 0;
    (void)!::read(fds[0], &ok, 1);
    ::close(fds[0]);
    return pid;
}

void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(AutosaveService, IntervalNeverBelowFiveSeconds) {
    QTemporaryDir dir;
    ProjectRepository repo;
    AutosaveService fast(repo, dir.path().toStdString(), 2);
    EXPECT_EQ(fast.interval_ms(), 5000);
    AutosaveService normal(repo, dir.path().toStdString(), 30);
    EXPECT_EQ(normal.interval_ms(), 30000);
}

TEST(AutosaveService, ForcedSaveWritesRecoveryFileAndLock) {
    Fixture f;
    QSignalSpy saved(&f.service, &AutosaveService::saved);
    EXPECT_FALSE(fs::exists(f.service.lock_path()));  // no lock before the first autosave

    f.service.save_now();  // clean, but forced
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString().toStdString(), f.service.recovery_path().string());
    Json lock = f.lock_json();
    EXPECT_TRUE(lock["project"].is_null());
    EXPECT_EQ(lock["pid"], ::getpid());
    EXPECT_EQ(lock["autosave"], f.service.recovery_path().string());

    f.path = (fs::path(f.dir.path().toStdString()) / "story.json").string();
    f.dirty = true;
    f.service.save_now();
    EXPECT_TRUE(fs::exists(*f.path + ".autosave"));
    EXPECT_EQ(f.lock_json()["project"], *f.path);
}

TEST(AutosaveService, TimerTicksOnlyWhenDirty) {
    Fixture f;
    AutosaveService service(f.repo, f.config_dir, 2);  // raised to the 5 s minimum
    bool dirty = false;
    service.attach([&] { return &f.project; }, [] { return std::optional<std::string>(); },
                   [&] { return dirty; });
    QSignalSpy saved(&service, &AutosaveService::saved);
    service.start();
    EXPECT_FALSE(saved.wait(5600));  // one tick passed, nothing to save
    dirty = true;
    EXPECT_TRUE(saved.wait(5600));
    service.stop();
    EXPECT_TRUE(fs::exists(service.recovery_path()));
}

TEST(AutosaveService, DiscardAndClear) {
    Fixture f;
    f.path = (fs::path(f.dir.path().toStdString()) / "p.json").string();
    f.service.save_now();
    f.path.reset();
    f.service.save_now();
    ASSERT_TRUE(fs::exists(f.service.recovery_path()));
    f.service.discard_autosave(std::string(f.dir.path().toStdString()) + "/p.json");
    EXPECT_FALSE(fs::exists(f.service.recovery_path()));
    EXPECT_FALSE(fs::exists(f.dir.path().toStdString() + "/p.json.autosave"));
    EXPECT_TRUE(fs::exists(f.service.lock_path()));  // the process still runs
    f.service.clear_lock();
    EXPECT_FALSE(fs::exists(f.service.lock_path()));
    f.service.clear_lock();  // a missing lock is fine
}

TEST(PendingRecovery, RulesForForeignLocks) {
    Fixture f;
    const fs::path base = f.dir.path().toStdString();
    auto lock = [&](const std::string& name, const Json& j) {
        write_file(f.config_dir / name, j.dump());
    };

    // Dead process, autosave gone: stale lock deleted.
    lock("session.999991.lock", {{"autosave", (base / "gone.json.autosave").string()},
                                 {"project", nullptr},
                                 {"pid", 999991}});
    // Dead process, saved project newer than its autosave: deleted without an offer.
    write_file(base / "old.json.autosave", "{}");
    write_file(base / "old.json", "{}");
    set_mtime(base / "old.json.autosave", -100);
    lock("session.999992.lock", {{"autosave", (base / "old.json.autosave").string()},
                                 {"project", nullptr},
                                 {"pid", 999992}});
    // Unparseable lock: left alone. So is one nested too deeply to read safely.
    write_file(f.config_dir / "session.999993.lock", "{broken");
    write_file(
        f.config_dir / "session.999995.lock",
        R"({"pid": 999995, "x": )" + std::string(50000, '[') + std::string(50000, ']') + "}");
    // This process's id in a file that is not its own lock: counts as dead, offered.
    write_file(base / "new.json", "{}");
    write_file(base / "new.json.autosave", "{}");
    set_mtime(base / "new.json", -100);
    lock("session.999994.lock", {{"autosave", (base / "new.json.autosave").string()},
                                 {"project", (base / "new.json").string()},
                                 {"pid", ::getpid()}});

    auto offered = f.service.pending_recovery();
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, (base / "new.json.autosave").string());
    EXPECT_FALSE(fs::exists(f.config_dir / "session.999991.lock"));
    EXPECT_FALSE(fs::exists(f.config_dir / "session.999992.lock"));
    EXPECT_TRUE(fs::exists(f.config_dir / "session.999993.lock"));
    EXPECT_TRUE(fs::exists(f.config_dir / "session.999994.lock"));
    EXPECT_TRUE(fs::exists(f.config_dir / "session.999995.lock"));

    // Declining deletes the offered lock; the next start offers nothing; the copy stays.
    f.service.clear_lock();
    EXPECT_FALSE(fs::exists(f.config_dir / "session.999994.lock"));
    EXPECT_FALSE(f.service.pending_recovery());
    EXPECT_TRUE(fs::exists(base / "new.json.autosave"));
}

// A process id that is not a whole number could belong to anyone, a live session
// included: such a lock is neither offered nor deleted, and its autosave stays. Missing
// or empty counts as 0, no process, so that lock's autosave is offered.
TEST(PendingRecovery, GarbageProcessIdsLeaveTheLockAlone) {
    const Json garbage[] = {"abc",
                            "12x",
                            "--5",
                            1.5,
                            true,
                            Json::array({1}),
                            Json::object(),
                            1e30,
                            18446744073709551615ULL,
                            "99999999999999999999"};
    for (const Json& pid : garbage) {
        Fixture f;
        const fs::path autosave = fs::path(f.dir.path().toStdString()) / "work.json.autosave";
        write_file(autosave, "{}");
        const fs::path lock = f.config_dir / "session.999996.lock";
        const std::string text =
            Json{{"autosave", autosave.string()}, {"project", nullptr}, {"pid", pid}}.dump();
        write_file(lock, text);
        EXPECT_FALSE(f.service.pending_recovery()) << pid.dump();
        EXPECT_EQ(read_file(lock), text) << pid.dump();
        EXPECT_TRUE(fs::exists(autosave)) << pid.dump();
    }
    for (const Json& pid : {Json(""), Json(nullptr), Json(0), Json(-7)}) {
        Fixture f;
        const fs::path autosave = fs::path(f.dir.path().toStdString()) / "work.json.autosave";
        write_file(autosave, "{}");
        write_file(
            f.config_dir / "session.999997.lock",
            Json{{"autosave", autosave.string()}, {"project", nullptr}, {"pid", pid}}.dump());
        EXPECT_EQ(f.service.pending_recovery(), autosave.string()) << pid.dump();
    }
}

TEST(PendingRecovery, CrashedChildProcessIsOfferedLiveOneUntouched) {
    Fixture f;
    const fs::path base = f.dir.path().toStdString();
    auto autosave_in_child = [&](const std::string& project_path) {
        return [&, project_path] {
            ProjectRepository repo;
            AutosaveService child(repo, f.config_dir, 30);
            Project p;
            p.scenes = {{1, "child", "", ""}};
            std::optional<std::string> path = project_path;
            child.attach([&] { return &p; }, [&] { return path; }, [] { return true; });
            child.save_now();
        };
    };
    pid_t live = spawn_child(autosave_in_child((base / "live.json").string()));
    pid_t crashed = spawn_child(autosave_in_child((base / "crashed.json").string()));
    ASSERT_GT(live, 0);
    ASSERT_GT(crashed, 0);
    kill_and_reap(crashed);

    auto offered = f.service.pending_recovery();
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, (base / "crashed.json.autosave").string());
    EXPECT_EQ(ProjectRepository().load(*offered).scenes.at(0).text, "child");
    const fs::path live_lock = f.config_dir / ("session." + std::to_string(live) + ".lock");
    const std::string live_before = read_file(live_lock);
    f.service.clear_lock();
    EXPECT_FALSE(f.service.pending_recovery());  // the live instance's lock is skipped
    EXPECT_EQ(read_file(live_lock), live_before);
    kill_and_reap(live);
}

TEST(PidAlive, Cases) {
    EXPECT_FALSE(pid_alive(0));
    EXPECT_FALSE(pid_alive(-5));
    EXPECT_TRUE(pid_alive(::getpid()));
    EXPECT_TRUE(pid_alive(1));  // exists; may belong to another user
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(pid_alive(child));
}

// Saves in a loop in a child process and kills it at random moments: the target must
// always be a complete project, old or new.
TEST(SaveFaultInjection, KilledSavesNeverLeaveBrokenFiles) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path target = base / "timeline.json";
    ProjectRepository repo;
    Project seed;
    seed.scenes.assign(3000, Scene{1, std::string(200, 'x'), "1.png", ""});
    repo.save(seed, target.string());

    std::mt19937 rng(1234);
    const int kills = 40;
    for (int round = 0; round < kills; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ProjectRepository child_repo;
            Project p = seed;
            for (int i = 0;; ++i) {
                p.scenes[0].number = i;
                child_repo.save(p, target.string());
                child_repo.save(p, ProjectRepository::autosave_path(target.string()));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        kill_and_reap(pid);
        for (const fs::path& p :
             {target, fs::path(ProjectRepository::autosave_path(target.string()))}) {
            if (!fs::exists(p)) continue;
            EXPECT_NO_THROW({
                Project loaded = repo.load(p.string());
                EXPECT_EQ(loaded.scenes.size(), 3000u);
            }) << "round "
               << round;
        }
    }
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().rfind(".timeline_", 0) == 0) ++leftovers;
    RecordProperty("kills", kills);
    RecordProperty("temp_files_left", leftovers);
    std::printf("fault injection: %d kills, %d temporary files left behind\n", kills, leftovers);
    EXPECT_LE(leftovers, kills);  // at most one orphan per killed save
}

}  // namespace
}  // namespace vf
