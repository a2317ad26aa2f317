#include "audio/video_frames.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

#include "audio/media_backend.h"
#include "utils/log.h"

namespace vf {
namespace {

QUrl local_url(const std::string& path) {
    return QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
}

QImage frame_image(const QVideoFrame& frame) {
    if (!frame.isValid()) return {};
    return frame.toImage();
}

// Converting frames to images needs a GUI application; command-line callers get one.
bool ready_for_frames() {
    ensure_app();
    return has_gui_app();
}

}  // namespace

std::unique_ptr<QMediaPlayer> load_player(const std::string& path, QVideoSink* sink,
                                          int timeout_ms) {
    ensure_app();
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
        player->setSource(local_url(path));
        const auto status = player->mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            ready = true;
        } else if (!ended && status != QMediaPlayer::InvalidMedia) {
            timeout.start(timeout_ms);
            loop.exec();
        }
        QObject::disconnect(status_conn);
        QObject::disconnect(error_conn);
    }
    if (!ready || player->duration() <= 0) {
        if (sink) player->setVideoSink(nullptr);
        return nullptr;
    }
    return player;
}

std::optional<double> video_duration(const std::string& path, int timeout_ms) {
    auto player = load_player(path, nullptr, timeout_ms);
    if (!player) return std::nullopt;
    return static_cast<double>(player->duration()) / 1000.0;
}

QImage grab_video_frame(const std::string& path, int timeout_ms) {
    QImage held;
    if (ready_for_frames() && QFileInfo(QString::fromStdString(path)).isFile()) {
        QVideoSink sink;
        QMediaPlayer player;
        player.setVideoSink(&sink);
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop,
                         [&](const QVideoFrame& frame) {
                             if (!held.isNull()) return;
                             const QImage image = frame_image(frame);
                             if (image.isNull()) return;
                             held = image.copy();
                             loop.quit();
                         });
        bool error = false;
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] {
            error = true;
            loop.quit();
        });
        player.setSource(local_url(path));
        if (!error) player.play();
        if (!error && held.isNull()) {
            timeout.start(timeout_ms);
            loop.exec();
        }
        player.stop();
        player.setVideoSink(nullptr);
    }
    if (held.isNull())
        get_logger("velnor-fenzo.audio")->warn("Video thumbnail failed for {}", path);
    return held;
}

QImage grab_last_video_frame(const std::string& path, int timeout_ms) {
    if (!ready_for_frames()) {
        get_logger("velnor-fenzo.audio")->warn("Last frame failed for {}", path);
        return {};
    }
    QVideoSink sink;
    auto player = load_player(path, &sink, timeout_ms);
    if (!player) {
        get_logger("velnor-fenzo.audio")->warn("Last frame failed for {}: cannot open", path);
        return {};
    }
    QImage held;
    {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop,
                         [&](const QVideoFrame& frame) {
                             const QImage image = frame_image(frame);
                             if (!image.isNull()) held = image.copy();
                         });
        bool ended = false;
        QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                         [&](QMediaPlayer::MediaStatus status) {
                             if (status != QMediaPlayer::EndOfMedia) return;
                             ended = true;
                             loop.quit();
                         });
        QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &loop, [&] {
            ended = true;
            loop.quit();
        });
        player->setPosition(std::max<qint64>(0, player->duration() - 500));
        player->play();
        if (!ended) {
            timeout.start(timeout_ms);
            loop.exec();
        }
        player->stop();
        player->setVideoSink(nullptr);
    }
    if (held.isNull()) get_logger("velnor-fenzo.audio")->warn("Last frame failed for {}", path);
    return held;
}

}  // namespace vf

namespace vf {

QImage extract_video_frame(const std::string& path, double timeout_s) {
    return grab_video_frame(path, static_cast<int>(timeout_s * 1000.0));
}

}  // namespace vf
