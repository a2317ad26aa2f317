#pragma once
// The short-lived worker threads of the background checks. Each receives everything it
// needs when it is made and reports only through queued signals. A failure the checks
// expect becomes a signal; anything else reaches the crash handler like any worker's.
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "updates/announcements.h"
#include "updates/update_download.h"
#include "updates/version_check.h"
#include "utils/uncaught.h"

namespace vf {

using MaybeUpdateInfo = std::optional<UpdateInfo>;
using MessageList = std::vector<Message>;

class UpdateCheckThread : public GuardedThread {
    Q_OBJECT
public:
    using Work = std::function<MaybeUpdateInfo()>;
    UpdateCheckThread(Work work, QObject* parent);

signals:
    void found(vf::MaybeUpdateInfo info);

protected:
    void guarded_run() override;

private:
    Work work_;
};

class MessageCheckThread : public GuardedThread {
    Q_OBJECT
public:
    using Work = std::function<MessageList()>;
    MessageCheckThread(Work work, QObject* parent);

signals:
    void found(vf::MessageList messages);
    void failed();

protected:
    void guarded_run() override;

private:
    Work work_;
};

class UpdateDownloadThread : public GuardedThread {
    Q_OBJECT
public:
    using Work = std::function<std::filesystem::path(const UpdatePackage&,
                                                     const std::filesystem::path& folder,
                                                     const ProgressFn&, const CancelFn&)>;
    UpdateDownloadThread(Work work, UpdatePackage package, std::filesystem::path folder,
                         QObject* parent);
    // Set from the GUI thread, read by the download loop between chunks.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

signals:
    void progressed(qint64 done, qint64 total);
    void done(QString path);
    void failed(QString message);

protected:
    void guarded_run() override;

private:
    Work work_;
    UpdatePackage package_;
    std::filesystem::path folder_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vf

Q_DECLARE_METATYPE(vf::MaybeUpdateInfo)
Q_DECLARE_METATYPE(vf::MessageList)
