#include "preview/playback_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "platform/media_framework.h"
#include "utils/log.h"

namespace vf {
namespace {

Logger preview_log() {
    return get_logger("velnor-fenzo.preview");
}

QString speed_text(double speed) {
    return QString::number(std::abs(speed), 'g', 3);
}

}  // namespace

void MediaWarmup::guarded_run() {
    platform::start_media_framework();
}

PlaybackController::PlaybackController(QObject* parent) : QObject(parent) {
    tick_.setInterval(TICK_MS);
    connect(&tick_, &QTimer::timeout, this, &PlaybackController::on_tick);
}

void PlaybackController::prepare_player_in_background() {
    if (player_ || warmup_) return;
    warmup_ = new MediaWarmup(this);
    connect(warmup_, &QThread::finished, this, [this] {
        warmup_->deleteLater();
        warmup_ = nullptr;
        if (has_audio_) player();
    });
    warmup_->start(QThread::LowPriority);
}

PlaybackController::~PlaybackController() {
    // The framework's start cannot be interrupted; the program waits for it rather than
    // unloading it under a running thread.
    if (warmup_) warmup_->wait();
}

QMediaPlayer& PlaybackController::player() {
    if (player_) return *player_;
    // A player asked for before the framework is ready (the user pressed play) waits for it.
    if (warmup_) warmup_->wait();
    audio_output_ = std::make_unique<QAudioOutput>();
    audio_output_->setVolume(1.0f);
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(audio_output_.get());
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            &PlaybackController::on_media_status);
    connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0) emit durationChanged(static_cast<double>(ms) / 1000.0);
    });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { on_player_error(text); });
    if (has_audio_) {
        player_->setSource(source_);
        if (clock_base_ > 0.0) player_->setPosition(static_cast<qint64>(clock_base_ * 1000.0));
    }
    return *player_;
}

void PlaybackController::load_audio(const std::optional<std::string>& path) {
    stop();
    error_reported_ = false;
    const QFileInfo info(path ? QString::fromStdString(*path) : QString());
    if (path && !path->empty() && info.isFile()) {
        set_source(info.absoluteFilePath());
        preview_log()->info("Audio loaded: {}", *path);
    } else if (path && !path->empty() && info.isDir()) {
        const QFileInfo merged(QDir(info.absoluteFilePath())
                                   .filePath(QString::fromUtf8(COMBINED_NARRATION_NAME.data(),
                                                               COMBINED_NARRATION_NAME.size())));
        if (merged.isFile()) {
            set_source(merged.absoluteFilePath());
            preview_log()->info("Audio loaded (merged split audio): {}",
                                merged.absoluteFilePath().toStdString());
        } else {
            clear_source();
            preview_log()->info("Split audio folder set: {} (waiting for Build Timeline)", *path);
        }
    } else {
        clear_source();
    }
}

void PlaybackController::set_source(const QString& file) {
    source_ = QUrl::fromLocalFile(file);
    has_audio_ = true;
    if (player_)
        player_->setSource(source_);
    else if (!warmup_)
        player();
}

void PlaybackController::clear_source() {
    source_ = QUrl();
    has_audio_ = false;
    if (player_) player_->setSource(source_);
}

void PlaybackController::set_fallback_duration(double seconds) {
    fallback_duration_ = std::max(0.0, seconds);
}

double PlaybackController::clock_limit() const {
    return has_audio_ ? duration() : fallback_duration_;
}

double PlaybackController::clock_position() const {
    if (!playing_) return clock_base_;
    const double moved = clock_base_ + rate_ * static_cast<double>(elapsed_.elapsed()) / 1000.0;
    return std::clamp(moved, 0.0, std::max(0.0, clock_limit()));
}

double PlaybackController::position() const {
    if (!clock_driven() && player_) return static_cast<double>(player_->position()) / 1000.0;
    return clock_position();
}

double PlaybackController::duration() const {
    if (has_audio_ && player_ && player_->duration() > 0)
        return static_cast<double>(player_->duration()) / 1000.0;
    return fallback_duration_;
}

void PlaybackController::restart_clock_at(double seconds) {
    clock_base_ = seconds;
    elapsed_.restart();
}

void PlaybackController::play() {
    around_.reset();
    if (!playing_) start_playing(1.0);
}

void PlaybackController::start_playing(double rate) {
    const double previous_rate = rate_;
    rate_ = rate;
    if (!clock_driven()) {
        if (!apply_player_rate(rate)) rate_ = 1.0;
        player().play();
        last_player_ms_ = -1;
    } else {
        if (has_audio_) {
            // Reverse: the player is held and the internal clock runs backwards from it.
            player().pause();
            clock_base_ = static_cast<double>(player().position()) / 1000.0;
        } else if (rate > 0.0 && clock_base_ >= fallback_duration_) {
            clock_base_ = 0.0;
        }
        elapsed_.restart();
    }
    playing_ = true;
    tick_.start();
    if (rate_ != previous_rate) emit speedChanged(rate_);
    emit playStateChanged(true);
}

// True when the player took the speed; back ends that cannot change it keep their old
// one, and the user is told instead of hearing the wrong speed.
bool PlaybackController::apply_player_rate(double rate) {
    if (player().playbackRate() == rate) return true;
    player().setPlaybackRate(rate);
    if (std::abs(player().playbackRate() - rate) < 1e-6) return true;
    emit statusMessage(t(QStringLiteral("Playback speed {speed}x is not supported by the audio "
                                        "output."))
                           .replace(QStringLiteral("{speed}"), speed_text(rate)));
    player().setPlaybackRate(1.0);
    return false;
}

void PlaybackController::change_speed(double rate) {
    if (!playing_) {
        start_playing(rate);
        return;
    }
    const double here = position();
    const bool was_clock = clock_driven();
    const double previous_rate = rate_;
    rate_ = rate;
    if (!clock_driven()) {
        if (was_clock) {
            player().setPosition(static_cast<qint64>(here * 1000.0));
            last_player_ms_ = -1;
        }
        if (!apply_player_rate(rate)) rate_ = was_clock ? 1.0 : previous_rate;
        if (was_clock) player().play();
    } else {
        if (has_audio_ && !was_clock) player().pause();
        restart_clock_at(here);
    }
    if (rate_ != previous_rate) emit speedChanged(rate_);
}

void PlaybackController::pause() {
    around_.reset();
    pause_playback();
}

void PlaybackController::pause_playback() {
    if (!playing_) return;
    if (clock_driven()) {
        clock_base_ = clock_position();
        // After reverse play the player continues from where the clock stopped.
        if (has_audio_) player().setPosition(static_cast<qint64>(clock_base_ * 1000.0));
    } else {
        player().pause();
    }
    if (rate_ != 1.0) {
        rate_ = 1.0;
        if (has_audio_) player().setPlaybackRate(1.0);
        emit speedChanged(rate_);
    }
    playing_ = false;
    tick_.stop();
    emit playStateChanged(false);
    emit positionChanged(position());
}

void PlaybackController::toggle() {
    if (playing_)
        pause();
    else
        play();
}

void PlaybackController::stop() {
    around_.reset();
    const bool was_playing = playing_;
    if (has_audio_ && player_) player_->stop();
    clock_base_ = 0.0;
    playing_ = false;
    tick_.stop();
    if (rate_ != 1.0) {
        rate_ = 1.0;
        if (has_audio_) player().setPlaybackRate(1.0);
        emit speedChanged(rate_);
    }
    if (was_playing) emit playStateChanged(false);
    emit positionChanged(0.0);
}

void PlaybackController::seek(double seconds) {
    around_.reset();
    seek_to(seconds);
}

void PlaybackController::seek_to(double seconds) {
    const double target = std::max(0.0, seconds);
    if (has_audio_ && !player_) {
        // Kept until the player exists, which then starts there.
        clock_base_ = target;
    } else if (!clock_driven()) {
        player().setPosition(static_cast<qint64>(target * 1000.0));
        last_player_ms_ = -1;
    } else {
        clock_base_ = has_audio_ ? target : std::min(target, fallback_duration_);
        if (has_audio_) player().setPosition(static_cast<qint64>(target * 1000.0));
        if (playing_) elapsed_.restart();
    }
    emit positionChanged(target);
}

void PlaybackController::shuttle_forward() {
    around_.reset();
    if (!playing_ || rate_ < 0.0)
        change_speed(1.0);
    else if (rate_ < MAX_SHUTTLE_SPEED)
        change_speed(std::min(MAX_SHUTTLE_SPEED, rate_ * 2.0));
}

void PlaybackController::shuttle_reverse() {
    around_.reset();
    if (has_audio_ && (!playing_ || rate_ > 0.0))
        emit statusMessage(t(QStringLiteral("Reverse playback runs without sound.")));
    if (!playing_ || rate_ > 0.0)
        change_speed(-1.0);
    else if (rate_ > -MAX_SHUTTLE_SPEED)
        change_speed(std::max(-MAX_SHUTTLE_SPEED, rate_ * 2.0));
}

void PlaybackController::shuttle_pause() {
    pause();
}

void PlaybackController::go_to_start() {
    seek(0.0);
}

void PlaybackController::go_to_end() {
    seek(duration());
}

void PlaybackController::play_around(double time, double margin) {
    const double return_to = position();
    around_.reset();
    if (playing_) pause_playback();
    seek_to(std::max(0.0, time - margin));
    start_playing(1.0);
    around_ = AroundCut{time + margin, return_to};
}

void PlaybackController::finish_around() {
    const double return_to = around_->return_to;
    around_.reset();
    pause_playback();
    seek_to(return_to);
}

void PlaybackController::on_tick() {
    const double here = position();
    emit positionChanged(here);
    if (around_ && here >= around_->stop_at - 1e-9) {
        finish_around();
        return;
    }
    if (!clock_driven()) {
        check_audio_stall();
        return;
    }
    const bool at_end = rate_ > 0.0 && !has_audio_ && here >= fallback_duration_;
    const bool at_start = rate_ < 0.0 && here <= 0.0;
    if (!at_end && !at_start) return;
    if (around_)
        finish_around();
    else
        pause_playback();
}

// Without a working audio device some back ends report playing while the position
// never moves; the playhead would freeze. The internal clock takes over instead.
void PlaybackController::check_audio_stall() {
    const qint64 ms = player().position();
    if (ms != last_player_ms_ || player().playbackState() != QMediaPlayer::PlayingState) {
        last_player_ms_ = ms;
        player_still_.restart();
        return;
    }
    if (player_still_.elapsed() < AUDIO_STALL_MS) return;
    on_player_error(QStringLiteral("audio output is not advancing"));
}

void PlaybackController::on_media_status(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::EndOfMedia || !playing_ || clock_driven()) return;
    if (around_) {
        finish_around();
        return;
    }
    playing_ = false;
    tick_.stop();
    emit playStateChanged(false);
}

void PlaybackController::on_player_error(const QString& text) {
    const double here = position();
    if (has_audio_) player().pause();  // a player that is only slow must not be heard later
    has_audio_ = false;
    double base = std::max(0.0, here);
    if (fallback_duration_ > 0.0) base = std::min(base, fallback_duration_);
    restart_clock_at(base);
    if (error_reported_) return;
    error_reported_ = true;
    preview_log()->warn("Media error, using internal clock instead: {}", text.toStdString());
    emit mediaError(text.isEmpty() ? QStringLiteral("Audio playback error") : text);
}

}  // namespace vf
