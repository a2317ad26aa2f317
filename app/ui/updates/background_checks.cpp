#include "ui/updates/background_checks.h"

#include <QApplication>
#include <QWidget>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "ui/qt_strings.h"
#include "ui/updates/notification_cards.h"
#include "updates/installer_launch.h"
#include "updates/packaged_build.h"
#include "updates/update_package.h"
#include "utils/log.h"

namespace vf {

namespace fs = std::filesystem;

namespace {}  // namespace

BackgroundCheckHooks BackgroundCheckHooks::standard(QWidget* window, const UpdateSettings& settings,
                                                    const fs::path& log_dir) {
    BackgroundCheckHooks h;
    // Worker-thread work holds copies only: a thread may outlive the window at exit.
    h.check_update = [settings] { return check_for_update(settings); };
    h.fetch_messages = [settings] {
        return ::vf::fetch_messages(json_fetcher(https_opener(settings.tls)),
                                    settings.messages_url);
    };
    const QSslConfiguration tls = settings.tls;
    h.download = [tls](const UpdatePackage& p, const fs::path& folder, const ProgressFn& progress,
                       const CancelFn& cancelled) {
        return ::vf::download(p, folder, progress, cancelled, https_opener(tls));
    };
    h.self_update_supported = [] {
        const fs::path exe = current_executable();
        return ::vf::self_update_supported(current_platform(), is_packaged_build(exe), exe);
    };
    h.active_modal = [] { return QApplication::activeModalWidget(); };
    h.close_window = [window] { return window->close(); };
    h.start_installer = [log_dir](const fs::path& installer, const UpdateInfo&) {
        install(installer, InstallTarget::current(log_dir));
    };
    h.quit = [] { QApplication::quit(); };
    h.link_hosts = settings.allowed_hosts;
    return h;
}

BackgroundChecks::BackgroundChecks(QWidget* window, ConfigManager& config, UserPrompts& prompts,
                                   BackgroundCheckHooks hooks,
                                   std::shared_ptr<CheckScheduler> scheduler)
    : QObject(window),
      window_(window),
      config_(config),
      prompts_(prompts),
      hooks_(std::move(hooks)),
      scheduler_(std::move(scheduler)),
      update_dir_(config.config_dir() / "updates") {}

BackgroundChecks::~BackgroundChecks() {
    shutdown();
    // A check cannot be interrupted mid-request; let it end on its own and free itself
    // rather than destroy a running thread.
    for (QThread* thread : {static_cast<QThread*>(update_check_.data()),
                            static_cast<QThread*>(message_check_.data())}) {
        if (thread && thread->isRunning()) {
            thread->disconnect();
            thread->setParent(nullptr);
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        }
    }
}

bool BackgroundChecks::modal_open() const {
    return hooks_.active_modal && hooks_.active_modal() != nullptr;
}

bool BackgroundChecks::link_allowed(const std::string& url) const {
    return is_trusted_address(url, hooks_.link_hosts);
}

void BackgroundChecks::open_url(const std::string& url) {
    if (!link_allowed(url)) {
        get_logger("velnor-fenzo.updates")
            ->warn("Refused to open {}: not https:// on an allowed host", url);
        return;
    }
    const QString address = QString::fromStdString(url);
    if (prompts_.confirm_link(window_, address)) prompts_.open_url(address);
}

void BackgroundChecks::start_update_check(bool manual) {
    if (update_check_ && update_check_->isRunning()) return;
    auto* thread = new UpdateCheckThread(hooks_.check_update, window_);
    connect(thread, &UpdateCheckThread::found, this,
            [this, manual](const MaybeUpdateInfo& info) { on_update_checked(info, manual); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    update_check_ = thread;
    thread->start();
}

void BackgroundChecks::start_update_timer() {
    scheduler_->every(UPDATE_RECHECK_MS, this, [this] {
        start_update_check(false);
        start_message_check();
    });
}

void BackgroundChecks::start_message_check() {
    if (message_check_ && message_check_->isRunning()) return;
    auto* thread = new MessageCheckThread(hooks_.fetch_messages, window_);
    connect(thread, &MessageCheckThread::found, this, &BackgroundChecks::on_messages);
    connect(thread, &MessageCheckThread::failed, this, &BackgroundChecks::retry_message_check);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    message_check_ = thread;
    thread->start();
}

void BackgroundChecks::retry_message_check() {
    if (message_retry_pending_ || message_retries_ >= MESSAGE_MAX_RETRIES) return;
    message_retry_pending_ = true;
    ++message_retries_;
    scheduler_->after(MESSAGE_RETRY_MS, this, [this] {
        message_retry_pending_ = false;
        start_message_check();
    });
}

void BackgroundChecks::on_messages(const MessageList& messages) {
    message_retries_ = 0;
    if (message_card_) return;
    if (modal_open()) {
        scheduler_->after(MESSAGE_MODAL_DELAY_MS, this,
                          [this, messages] { on_messages(messages); });
        return;
    }
    MessagePick pick = pick_message(messages, config_.config().seen_messages);
    if (!pick.message) return;
    config_.config().seen_messages = remember_seen(config_.config().seen_messages, pick.mark_seen);
    config_.save();
    get_logger("velnor-fenzo.messages")->info("Showing Velnor message {}", pick.message->id);
    Message shown = *pick.message;
    if (!shown.button_url.empty() && !link_allowed(shown.button_url)) {
        get_logger("velnor-fenzo.messages")
            ->warn("Message {} links to {}, not an allowed host; showing it without the link",
                   shown.id, shown.button_url);
        shown.button_url.clear();
    }
    auto* card = new MessageCard(shown, window_);
    connect(card, &MessageCard::closed, this, [this] { message_card_ = nullptr; });
    connect(card, &MessageCard::link_requested, this,
            [this](const QString& url) { open_url(url.toStdString()); });
    message_card_ = card;
    card->show();
}

void BackgroundChecks::on_update_checked(const MaybeUpdateInfo& info, bool manual) {
    if (!info) {
        if (manual)
            prompts_.inform(window_, tr_text("Check for Updates"),
                            tr_text("You are using the latest version ({version}).")
                                .replace("{version}", APP_VERSION));
        return;
    }
    if (!manual) {
        if (info->version == config_.config().update_skipped_version) return;
        if (update_shown_version_ == info->version) return;
        if (modal_open()) {
            scheduler_->after(UPDATE_MODAL_DELAY_MS, this,
                              [this, info] { on_update_checked(info, false); });
            return;
        }
    }
    update_shown_version_ = info->version;
    const bool in_place =
        info->package.has_value() && hooks_.self_update_supported && hooks_.self_update_supported();
    const UpdateOffer offer{QString::fromStdString(info->version),
                            QString::fromStdString(info->notes), in_place};
    switch (prompts_.ask_update(window_, offer)) {
        case UpdateChoice::Accept:
            if (in_place) {
                start_update_download(*info);
            } else {
                open_url(info->url);
            }
            break;
        case UpdateChoice::Skip:
            config_.config().update_skipped_version = info->version;
            config_.save();
            break;
        case UpdateChoice::Later:
            break;
    }
}

void BackgroundChecks::start_update_download(const UpdateInfo& info) {
    if (update_card_ || !info.package) return;
    auto* card = new UpdateCard(QString::fromStdString(info.version), window_);
    update_card_ = card;
    connect(card, &UpdateCard::closed, this, [this] { update_card_ = nullptr; });
    connect(card, &UpdateCard::page_requested, this, [this, url = info.url] { open_url(url); });
    card->show();

    auto* thread = new UpdateDownloadThread(hooks_.download, *info.package, update_dir_, window_);
    connect(thread, &UpdateDownloadThread::progressed, card, &UpdateCard::set_progress);
    connect(
        card, &UpdateCard::cancel_requested, thread, [thread] { thread->cancel(); },
        Qt::DirectConnection);
    connect(thread, &UpdateDownloadThread::failed, card, [card](const QString& message) {
        if (message.isEmpty()) {
            card->dismiss();
            return;
        }
        get_logger("velnor-fenzo.updates")->warn("In-app update failed: {}", message.toStdString());
        card->show_error();
    });
    connect(thread, &UpdateDownloadThread::done, card, [this, card, info](const QString& path) {
        get_logger("velnor-fenzo.updates")
            ->info("Update {} downloaded and verified: {}", info.version, path.toStdString());
        card->show_ready();
        connect(card, &UpdateCard::install_requested, this,
                [this, info, path] { install_update(fs::path(path.toStdString()), info); });
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    update_download_ = thread;
    thread->start();
}

void BackgroundChecks::install_update(const fs::path& path, const UpdateInfo& info) {
    if (!hooks_.close_window()) return;
    try {
        hooks_.start_installer(path, info);
    } catch (const UpdateError& e) {
        get_logger("velnor-fenzo.updates")->error("Could not start the update: {}", e.what());
        open_url(info.url);
    }
    hooks_.quit();
}

void BackgroundChecks::shutdown() {
    if (update_download_ && update_download_->isRunning()) {
        update_download_->cancel();
        if (!update_download_->wait(DOWNLOAD_WAIT_MS)) {
            // Stuck in a network read: let it end on its own instead of destroying it.
            update_download_->disconnect();
            update_download_->setParent(nullptr);
            connect(update_download_, &QThread::finished, update_download_, &QObject::deleteLater);
        }
    }
}

}  // namespace vf
