#pragma once
// Looks for new releases and announcements in the background and shows what it finds
// without ever blocking the user: checks run on short-lived threads, a new version is
// offered in a message box (held back while another dialog is open), announcements and
// an update download appear as cards in the window's corner. The main window owns one
// and forwards its start-up, menu and close events to it.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/config.h"
#include "ui/updates/notification_cards.h"
#include "ui/user_prompts.h"
#include "updates/check_scheduler.h"
#include "updates/update_threads.h"

class QWidget;

namespace vf {

class MessageCard;
class UpdateCard;

inline constexpr int UPDATE_RECHECK_MS = 10800000;
inline constexpr int MESSAGE_RETRY_MS = 300000;
inline constexpr int MESSAGE_MAX_RETRIES = 3;
inline constexpr int UPDATE_MODAL_DELAY_MS = 2000;
inline constexpr int MESSAGE_MODAL_DELAY_MS = 3000;
inline constexpr unsigned long DOWNLOAD_WAIT_MS = 5000;

// Everything the checks do outside themselves apart from talking to the user (that goes
// through UserPrompts). standard() gives the real program's; tests replace single entries.
struct BackgroundCheckHooks {
    // Run on worker threads; they must not touch the window.
    UpdateCheckThread::Work check_update;
    MessageCheckThread::Work fetch_messages;
    UpdateDownloadThread::Work download;
    // Run on the GUI thread.
    std::function<bool()> self_update_supported;
    std::function<QWidget*()> active_modal;
    // The window's normal close path; false when the user refused to close.
    std::function<bool()> close_window;
    std::function<void(const std::filesystem::path& installer, const UpdateInfo&)> start_installer;
    std::function<void()> quit;
    // Hosts whose https:// pages may be opened from a manifest or an announcement; none
    // when empty.
    std::vector<std::string> link_hosts;

    static BackgroundCheckHooks standard(QWidget* window, const UpdateSettings& settings,
                                         const std::filesystem::path& log_dir);
};

class BackgroundChecks : public QObject {
    Q_OBJECT
public:
    // The update folder is "updates" in the configuration folder.
    // `prompts` must outlive the checks.
    BackgroundChecks(
        QWidget* window, ConfigManager& config, UserPrompts& prompts, BackgroundCheckHooks hooks,
        std::shared_ptr<CheckScheduler> scheduler = std::make_shared<QtCheckScheduler>());
    ~BackgroundChecks() override;

    void start_update_check(bool manual = false);
    void start_update_timer();
    void start_message_check();
    void retry_message_check();
    void on_messages(const MessageList& messages);
    void on_update_checked(const MaybeUpdateInfo& info, bool manual);
    void start_update_download(const UpdateInfo& info);
    void install_update(const std::filesystem::path& path, const UpdateInfo& info);
    // Called while the window closes: cancels a download and waits for it.
    void shutdown();

    MessageCard* message_card() const { return message_card_; }
    UpdateCard* update_card() const { return update_card_; }
    int message_retries() const { return message_retries_; }
    const std::filesystem::path& update_dir() const { return update_dir_; }

private:
    bool modal_open() const;
    bool link_allowed(const std::string& url) const;
    // Opens an address from the network: only one on the link hosts, and only once the
    // user has seen it and agreed.
    void open_url(const std::string& url);

    QWidget* window_;
    ConfigManager& config_;
    UserPrompts& prompts_;
    BackgroundCheckHooks hooks_;
    std::shared_ptr<CheckScheduler> scheduler_;
    std::filesystem::path update_dir_;
    QPointer<UpdateCheckThread> update_check_;
    QPointer<MessageCheckThread> message_check_;
    QPointer<UpdateDownloadThread> update_download_;
    std::optional<std::string> update_shown_version_;
    int message_retries_ = 0;
    bool message_retry_pending_ = false;
    QPointer<MessageCard> message_card_;
    QPointer<UpdateCard> update_card_;
};

}  // namespace vf
