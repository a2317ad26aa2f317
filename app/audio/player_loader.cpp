/*
 * Loads a local file into a QMediaPlayer and blocks until the player reports the media loaded,
 * invalid or failed, or until a time limit passes. It does this by running a local event loop that
 * the status and error signals or a single-shot timer quit. A player is returned only with loaded
 * media and a positive duration; otherwise the caller's sink is detached and the player is
 * destroyed.
 */
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include "audio/media_backend.h"
#include "audio/video_frames.h"

namespace vf {
namespace {

QUrl local_url(const std::string& path) {
    return QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
}

}  // namespace

std::unique_ptr<QMediaPlayer> load_player(const std::string& path, QVideoSink* sink,
                                          int timeout_ms) {
    ensure_app();
    // Missing paths and directories return null before any player exists.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) return nullptr;
    auto player = std::make_unique<QMediaPlayer>();
    if (sink) player->setVideoSink(sink);
    bool ready = false;
    bool ended = false;  // errors may be reported while the source is still being set
    {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto status_conn = QObject::connect(
            player.get(), &QMediaPlayer::mediaStatusChanged, &loop,
            [&](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                    ready = ended = true;
                    loop.quit();
                } else if (status == QMediaPlayer::InvalidMedia) {
                    ended = true;
                    loop.quit();
                }
            });
        auto error_conn = QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &loop, [&] {
            ended = true;
            loop.quit();
        });
        // setSource can change the status at once, so the status is read right after it. The loop
        // runs only while nothing final has happened, because signals already emitted would not
        // quit it and it would wait out the full timeout.
        player->setSource(local_url(path));
        const auto status = player->mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            ready = true;
        } else if (!ended && status != QMediaPlayer::InvalidMedia) {
            timeout.start(timeout_ms);
            loop.exec();
        }
        // Later status changes of a returned player no longer reach these lambdas.
        QObject::disconnect(status_conn);
        QObject::disconnect(error_conn);
    }
    // A loaded player that still reports no positive duration is refused as well.
    if (!ready || player->duration() <= 0) {
        if (sink) player->setVideoSink(nullptr);
        return nullptr;
    }
    return player;
}

}  // namespace vf
