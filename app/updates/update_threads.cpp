#include "updates/update_threads.h"

#include "utils/log.h"

namespace vf {

namespace {
Logger log() {
    return get_logger("velnor-fenzo.updates");
}
}  // namespace

UpdateCheckThread::UpdateCheckThread(Work work, QObject* parent)
    : GuardedThread(parent), work_(std::move(work)) {
    qRegisterMetaType<MaybeUpdateInfo>();
}

// A check that fails finds nothing; the window must still learn that it ended.
void UpdateCheckThread::guarded_run() {
    MaybeUpdateInfo info;
    try {
        info = work_();
    } catch (const std::exception& e) {
        log()->error("Update check failed: {}", e.what());
        info.reset();
    }
    emit found(info);
}

MessageCheckThread::MessageCheckThread(Work work, QObject* parent)
    : GuardedThread(parent), work_(std::move(work)) {
    qRegisterMetaType<MessageList>();
}

// Only a feed that could not be fetched is retried (failed); any other fault is logged.
void MessageCheckThread::guarded_run() {
    try {
        MessageList messages = work_();
        emit found(messages);
    } catch (const MessageFetchError&) {
        emit failed();
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.messages")->error("Message check failed: {}", e.what());
    }
}

UpdateDownloadThread::UpdateDownloadThread(Work work, UpdatePackage package,
                                           std::filesystem::path folder, QObject* parent)
    : GuardedThread(parent),
      work_(std::move(work)),
      package_(std::move(package)),
      folder_(std::move(folder)) {}

void UpdateDownloadThread::guarded_run() {
    try {
        const std::filesystem::path path = work_(
            package_, folder_,
            [this](std::int64_t done, std::int64_t total) { emit progressed(done, total); },
            [this] { return cancelled(); });
        emit done(QString::fromStdString(path.string()));
    } catch (const UpdateCancelled&) {
        emit failed(QString());
    } catch (const UpdateError& e) {
        emit failed(QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        log()->error("Update download failed: {}", e.what());
        emit failed(QString::fromStdString(e.what()));
    }
}

}  // namespace vf
