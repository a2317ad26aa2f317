/*
 * Drives BackgroundChecks, which runs update checks, message-feed fetches and downloads on worker
 * threads and shows offers, announcement cards and download cards on a main window. Every outside
 * effect goes through hooks the fixture fills with counters and flags, prompts go to a fake that
 * logs them and answers from a list, and time is a ManualScheduler that moves only when a test
 * calls advance. settle waits for the worker threads and delivers their queued results, and saved
 * settings are read back by reloading the config from the temporary folder. Downloads extends the
 * fixture with a release carrying a package, in-place support and an accepting answer.
 */
#include "ui/updates/background_checks.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <semaphore>

#include "i18n/i18n.h"
#include "message_fixtures.h"
#include "shell/app_info.h"
#include "ui/fake_prompts.h"
#include "ui/updates/notification_cards.h"
#include "widget_app.h"

namespace vf {
namespace {

using test::make_message;

namespace fs = std::filesystem;

// A clock the test moves by hand: callbacks run when their time has come.
class ManualScheduler : public CheckScheduler {
public:
    // A one-shot task: period 0 makes advance erase it when it runs.
    void after(int ms, QObject* context, std::function<void()> fn) override {
        tasks_.push_back({now_ + ms, 0, QPointer<QObject>(context), std::move(fn)});
    }
    // A repeating task, first due one period from now.
    void every(int ms, QObject* context, std::function<void()> fn) override {
        tasks_.push_back({now_ + ms, ms, QPointer<QObject>(context), std::move(fn)});
    }
    // Runs the due tasks up to now plus ms one at a time, earliest first (ties go to the earlier
    // entry), so a task scheduled by a callback still runs in the same advance if it falls due
    // before the end. Example: every(100) at 0, then advance(250) runs it at 100 and 200 and
    // leaves it due at 300, with the clock at 250.
    void advance(qint64 ms) {
        const qint64 end = now_ + ms;
        while (true) {
            auto next =
                std::min_element(tasks_.begin(), tasks_.end(),
                                 [](const Task& a, const Task& b) { return a.due < b.due; });
            if (next == tasks_.end() || next->due > end) break;
            now_ = next->due;
            // Copied out because the erase below, or a callback pushing a new task, would
            // invalidate next.
            Task task = *next;
            if (task.period > 0) {
                next->due += task.period;
            } else {
                tasks_.erase(next);
            }
            // A task whose context object was destroyed is consumed without running.
            if (task.context) task.fn();
        }
        now_ = end;
    }
    // One-shot tasks still waiting; a test uses it to see that no quick retry remains scheduled.
    size_t pending_once() const {
        return std::count_if(tasks_.begin(), tasks_.end(),
                             [](const Task& t) { return t.period == 0; });
    }

private:
    struct Task {
        qint64 due;
        qint64 period;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<Task> tasks_;
    qint64 now_ = 0;
};

// A release pointing to a download page; with_package adds an UpdatePackage, which the in-place
// download path needs.
UpdateInfo release(const std::string& version, bool with_package = false) {
    UpdateInfo info{version, "https://velnor.works/indir/fenzo-mac.html", "Notes", std::nullopt};
    if (with_package)
        info.package = UpdatePackage{"https://velnor.works/a.dmg", std::string(64, 'a'), 10, ""};
    return info;
}

class Checks : public ::testing::Test {
protected:
    void SetUp() override {
        test::widget_app();
        set_language("en");
        config = std::make_unique<ConfigManager>(fs::path(tmp.path().toStdString()));
        window.resize(1000, 700);
        window.show();
        // The hooks run on worker threads while the test thread changes next_release and feed, so
        // every read and count is made under the mutex.
        hooks.check_update = [this]() -> MaybeUpdateInfo {
            std::lock_guard lock(mutex);
            ++update_checks;
            return next_release;
        };
        hooks.fetch_messages = [this]() -> MessageList {
            std::lock_guard lock(mutex);
            ++message_fetches;
            if (feed_down) throw MessageFetchError("connection refused");
            return feed;
        };
        hooks.self_update_supported = [this] { return self_update; };
        // The checks look at the active modal widget to hold their prompts and cards back while a
        // dialog is open.
        hooks.active_modal = [] { return QApplication::activeModalWidget(); };
        // Lets a test decline the window close that precedes installing.
        hooks.close_window = [this] { return window_closes; };
        hooks.start_installer = [this](const fs::path& path, const UpdateInfo&) {
            installed.push_back(path);
            // The path is recorded before the throw, so a failed start still counts as an attempt.
            if (installer_fails) throw UpdateError("could not start the installer: denied");
        };
        hooks.quit = [this] { ++quits; };
        hooks.link_hosts = {"velnor.works"};
        // The user agrees to open the first address shown.
        log.link_answers = {true};
    }

    // Hooks and answers are set before make; a test that changes a hook afterwards resets the
    // checks and calls make again.
    void make() {
        checks = std::make_unique<BackgroundChecks>(&window, *config, prompts, hooks, clock);
    }

    // Lets worker threads finish and their queued results arrive.
    void settle() {
        // Polls up to 50 times 10 ms; once no QThread child of the window is running, posted
        // events are delivered so results queued by the threads get handled. If threads are still
        // busy after the last try it returns anyway.
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(10);
            const QList<QThread*> running = threads();
            const bool busy = std::any_of(running.begin(), running.end(),
                                          [](QThread* t) { return t->isRunning(); });
            if (!busy) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents();
                return;
            }
        }
    }
    QList<QThread*> threads() { return window.findChildren<QThread*>(); }

    // A manual check that finds nothing answers with this information box; automatic checks show
    // none.
    int up_to_date_boxes() const {
        return static_cast<int>(
            std::count_if(log.boxes.begin(), log.boxes.end(), [](const test::PromptLog::Box& box) {
                return box.kind == MessageKind::Information && box.title == "Check for Updates" &&
                       box.text ==
                           QString("You are using the latest version (%1).").arg(APP_VERSION);
            }));
    }

    // A fresh ConfigManager on the same folder shows what was written to disk.
    ConfigManager reloaded() const { return ConfigManager(fs::path(tmp.path().toStdString())); }

    // Widgets below need the application object first.
    bool app_ready_ = (test::widget_app(), true);
    QTemporaryDir tmp;
    std::unique_ptr<ConfigManager> config;
    QMainWindow window;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    BackgroundCheckHooks hooks;
    test::PromptLog log;
    test::FakePrompts prompts{log};
    std::unique_ptr<BackgroundChecks> checks;

    // Guards the values and counters shared with the hooks on worker threads.
    std::mutex mutex;
    MaybeUpdateInfo next_release;
    MessageList feed;
    bool feed_down = false;
    int update_checks = 0;
    int message_fetches = 0;
    bool self_update = false;
    bool window_closes = true;
    bool installer_fails = false;
    std::vector<fs::path> installed;
    int quits = 0;
};

TEST_F(Checks, NewVersionWaitsForAnOpenDialogAndIsOfferedOncePerRun) {
    next_release = release("1.3.0");
    make();
    QDialog welcome(&window);
    welcome.open();
    ASSERT_TRUE(QApplication::activeModalWidget());
    checks->start_update_check();
    settle();
    // With the dialog open, six seconds bring no offer; after it closes, two more let the offer
    // through.
    clock->advance(6000);
    EXPECT_TRUE(log.update_offers.isEmpty());
    welcome.close();
    clock->advance(2000);
    EXPECT_EQ(log.update_offers, QStringList{"1.3.0"});
    // "Later": the three-hour recheck finds it again but does not offer it again.
    checks->start_update_timer();
    clock->advance(UPDATE_RECHECK_MS);
    settle();
    // The start-up check plus one recheck.
    EXPECT_EQ(update_checks, 2);
    EXPECT_EQ(log.update_offers.size(), 1);
    // A newer release is offered.
    next_release = release("1.3.1");
    clock->advance(UPDATE_RECHECK_MS);
    settle();
    EXPECT_EQ(log.update_offers.back(), "1.3.1");
    EXPECT_TRUE(log.opened.empty());
}

TEST_F(Checks, SkippedVersionIsOnlyOfferedByAManualCheck) {
    next_release = release("1.3.0");
    log.update_answers = {UpdateChoice::Skip};
    make();
    checks->start_update_check();
    settle();
    ASSERT_EQ(log.update_offers.size(), 1);
    // Skipping is saved to the config file at once.
    EXPECT_EQ(reloaded().config().update_skipped_version, "1.3.0");
    // A restart forgets what was shown, not what was skipped.
    checks.reset();
    make();
    checks->start_update_check();
    settle();
    // The automatic check after the restart finds 1.3.0 but does not offer it.
    EXPECT_EQ(log.update_offers.size(), 1);
    log.update_answers = {UpdateChoice::Accept};
    // A manual check offers even the skipped version; accepting opens the release page.
    checks->start_update_check(true);
    settle();
    EXPECT_EQ(log.update_offers.size(), 2);
    EXPECT_EQ(log.opened, std::vector<QString>{"https://velnor.works/indir/fenzo-mac.html"});
}

TEST_F(Checks, ManualCheckAnswersUpToDateAndIsDroppedWhileACheckRuns) {
    // Holds each check on its worker thread until released, so the manual check arrives while the
    // first one still runs.
    std::binary_semaphore gate(0);
    hooks.check_update = [&]() -> MaybeUpdateInfo {
        gate.acquire();
        return std::nullopt;
    };
    make();
    checks->start_update_check();
    checks->start_update_check(true);  // dropped: the start-up check is still running
    gate.release();
    settle();
    // Had the dropped manual check run, it would have shown the up-to-date box.
    EXPECT_EQ(up_to_date_boxes(), 0);
    checks->start_update_check(true);
    gate.release();
    settle();
    EXPECT_EQ(up_to_date_boxes(), 1);
}

// The check throws; a manual check then answers as if nothing were found.
TEST_F(Checks, FailingCheckCountsAsNothingFound) {
    hooks.check_update = []() -> MaybeUpdateInfo { throw std::runtime_error("boom"); };
    make();
    checks->start_update_check(true);
    settle();
    EXPECT_EQ(up_to_date_boxes(), 1);
}

TEST_F(Checks, SilentFeedIsRetriedThreeTimesThenLeftToTheTimer) {
    feed_down = true;
    make();
    // The timer also refetches messages at each recheck, which is what the later steps count on.
    checks->start_update_timer();
    checks->start_message_check();
    settle();
    for (int i = 0; i < 5; ++i) {
        clock->advance(MESSAGE_RETRY_MS);
        settle();
    }
    // After the three quick retries fail, no one-shot retry is left waiting.
    EXPECT_EQ(message_fetches, 4);  // the first try and three retries
    EXPECT_EQ(clock->pending_once(), 0u);
    // The total time now reaches UPDATE_RECHECK_MS, when the periodic recheck makes the fifth
    // fetch.
    clock->advance(UPDATE_RECHECK_MS - 5 * MESSAGE_RETRY_MS);
    settle();
    EXPECT_EQ(message_fetches, 5);
    clock->advance(MESSAGE_RETRY_MS);
    settle();
    EXPECT_EQ(message_fetches, 5);  // no quick retries left until the server answers
    feed_down = false;
    clock->advance(UPDATE_RECHECK_MS);
    settle();
    EXPECT_EQ(message_fetches, 6);
    // A successful fetch resets the retry count.
    EXPECT_EQ(checks->message_retries(), 0);
}

TEST_F(Checks, AnnouncementIsShownOnceAfterDialogsCloseAndRememberedAtOnce) {
    feed = {make_message("a", "Old news", "2026-01-01"),
            make_message("b", "Fresh news", "2026-02-01")};
    make();
    QDialog dialog(&window);
    dialog.open();
    checks->start_message_check();
    settle();
    // Nine seconds pass with the dialog open and no card appears.
    clock->advance(9000);
    EXPECT_FALSE(checks->message_card());
    dialog.close();
    clock->advance(3000);
    ASSERT_TRUE(checks->message_card());
    EXPECT_TRUE(checks->message_card()->isVisible());
    // Both ids are saved as seen as soon as the card is shown, not on dismiss.
    EXPECT_EQ(reloaded().config().seen_messages, (std::vector<std::string>{"a", "b"}));
    // While the card is up, new messages wait and are not marked as seen.
    feed.push_back(make_message("c", "Later news", "2026-03-01"));
    checks->start_message_check();
    settle();
    EXPECT_EQ(reloaded().config().seen_messages.size(), 2u);
    checks->message_card()->dismiss();
    EXPECT_FALSE(checks->message_card());
    // After the dismiss the waiting message is shown and its id appended to the seen list.
    checks->start_message_check();
    settle();
    ASSERT_TRUE(checks->message_card());
    EXPECT_EQ(reloaded().config().seen_messages.back(), "c");
    checks->message_card()->dismiss();
    // Nothing new: nothing shown, also after a restart.
    checks.reset();
    // Reloading the config makes the new checks read the seen ids from disk.
    config = std::make_unique<ConfigManager>(fs::path(tmp.path().toStdString()));
    make();
    checks->start_message_check();
    settle();
    EXPECT_FALSE(checks->message_card());
}

class Downloads : public Checks {
protected:
    void SetUp() override {
        Checks::SetUp();
        next_release = release("1.3.0", true);
        self_update = true;
        log.update_answers = {UpdateChoice::Accept};
    }
    void offer() {
        make();
        checks->start_update_check();
        settle();
        // The fake logs an offer that can install in place as the version followed by in place.
        ASSERT_EQ(log.update_offers, QStringList{"1.3.0 in place"});
        ASSERT_TRUE(checks->update_card());
    }
};

TEST_F(Downloads, VerifiedDownloadIsInstalledAfterTheWindowCloses) {
    hooks.download = [](const UpdatePackage& p, const fs::path& folder, const ProgressFn& progress,
                        const CancelFn&) {
        // Reports half, then full progress; full progress shows as 1000 on the card's bar.
        progress(p.size / 2, p.size);
        progress(p.size, p.size);
        return folder / "a.dmg";
    };
    offer();
    settle();
    UpdateCard* card = checks->update_card();
    EXPECT_EQ(card->progress_bar()->value(), 1000);
    EXPECT_EQ(card->primary_button()->text(), "Restart and update");
    // Downloads go to an updates folder inside the config folder.
    EXPECT_EQ(checks->update_dir(), fs::path(tmp.path().toStdString()) / "updates");
    window_closes = false;  // the user keeps the window after all
    QTest::mouseClick(card->primary_button(), Qt::LeftButton);
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(quits, 0);
    window_closes = true;
    QTest::mouseClick(card->primary_button(), Qt::LeftButton);
    // The installer gets the downloaded file's path and the app quits once.
    EXPECT_EQ(installed, std::vector<fs::path>{checks->update_dir() / "a.dmg"});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log.opened.empty());
}

// The installer throws; the user is sent to the release page and the app still quits.
TEST_F(Downloads, InstallerThatCannotStartSendsTheUserToThePage) {
    hooks.download = [](const UpdatePackage&, const fs::path& folder, const ProgressFn&,
                        const CancelFn&) { return folder / "a.dmg"; };
    installer_fails = true;
    offer();
    settle();
    QTest::mouseClick(checks->update_card()->primary_button(), Qt::LeftButton);
    EXPECT_EQ(log.opened, std::vector<QString>{"https://velnor.works/indir/fenzo-mac.html"});
    EXPECT_EQ(quits, 1);
}

TEST_F(Downloads, CancelRemovesTheCardAndFailureShowsTheErrorState) {
    std::atomic<bool> started{false};
    hooks.download = [&](const UpdatePackage& p, const fs::path&, const ProgressFn& progress,
                         const CancelFn& cancelled) -> fs::path {
        // Checks for cancellation every 10 ms, for at most about five seconds, then fails.
        for (int i = 0; i < 500; ++i) {
            if (cancelled()) throw UpdateCancelled();
            progress(i, p.size);
            started = true;
            QThread::msleep(10);
        }
        throw UpdateError("downloaded file does not match the signed checksum");
    };
    offer();
    QPointer<UpdateCard> card = checks->update_card();
    // Waits until the download is running on its thread before cancelling.
    QTRY_VERIFY(started.load());
    // A second accepted offer while downloading starts nothing.
    checks->start_update_download(release("1.3.0", true));
    EXPECT_EQ(checks->update_card(), card.data());
    // The secondary button cancels: the hook sees the cancel and throws UpdateCancelled, and the
    // card goes away.
    QTest::mouseClick(card->secondary_button(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(checks->update_card());
    EXPECT_TRUE(card.isNull() || !card->isVisible());

    hooks.download = [](const UpdatePackage&, const fs::path&, const ProgressFn&,
                        const CancelFn&) -> fs::path {
        throw UpdateError("download is larger than announced");
    };
    // New checks are built so the new download hook is used.
    checks.reset();
    make();
    checks->start_update_download(release("1.3.0", true));
    settle();
    ASSERT_TRUE(checks->update_card());
    // A failed download turns the card into a link to the release page; following it closes the
    // card.
    EXPECT_EQ(checks->update_card()->primary_button()->text(), "Open download page");
    QTest::mouseClick(checks->update_card()->primary_button(), Qt::LeftButton);
    EXPECT_EQ(log.opened, std::vector<QString>{"https://velnor.works/indir/fenzo-mac.html"});
    EXPECT_FALSE(checks->update_card());
}

TEST_F(Downloads, WithoutInPlaceSupportTheOfferOpensThePage) {
    self_update = false;
    make();
    checks->start_update_check();
    settle();
    // Without in-place support the offer is logged without the in place suffix and accepting opens
    // the page directly.
    EXPECT_EQ(log.update_offers, QStringList{"1.3.0"});
    EXPECT_EQ(log.opened, std::vector<QString>{"https://velnor.works/indir/fenzo-mac.html"});
    EXPECT_FALSE(checks->update_card());
}

TEST_F(Downloads, ClosingTheWindowCancelsARunningDownload) {
    std::atomic<bool> saw_cancel{false};
    hooks.download = [&](const UpdatePackage&, const fs::path&, const ProgressFn&,
                         const CancelFn& cancelled) -> fs::path {
        while (!cancelled()) QThread::msleep(5);
        saw_cancel = true;
        throw UpdateCancelled();
    };
    offer();
    checks->shutdown();
    // Read right after shutdown with no settle, so shutdown must have waited until the worker saw
    // the cancel.
    EXPECT_TRUE(saw_cancel.load());
}

}  // namespace
}  // namespace vf
