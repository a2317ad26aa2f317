#pragma once
// The single clock of the playhead. It plays the narration through Qt Multimedia and,
// while playing, reports the position about 30 times a second. Without playable audio
// (none chosen, an unmerged folder of split files, a media error, no working audio
// output) an internal clock takes over so the timeline can still be watched in real
// time. Shuttle speeds and reverse play, and playing around a cut, are built on the
// same two clocks.
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>

#include "utils/uncaught.h"

namespace vf {

inline constexpr int TICK_MS = 33;
// Shuttle speeds double from 1x up to this, forward and in reverse.
inline constexpr double MAX_SHUTTLE_SPEED = 4.0;
// How far before and after a cut "play around the cut" plays.
inline constexpr double PLAY_AROUND_MARGIN_S = 1.0;
// A player that claims to play but whose position has not moved for this long (no
// audio device, a stuck sink) is given up for the internal clock.
inline constexpr int AUDIO_STALL_MS = 1500;

// Starts the media framework, whose first start on a machine is slow.
class MediaWarmup : public GuardedThread {
    Q_OBJECT
public:
    using GuardedThread::GuardedThread;

protected:
    void guarded_run() override;
};

class PlaybackController : public QObject {
    Q_OBJECT

public:
    explicit PlaybackController(QObject* parent = nullptr);
    ~PlaybackController() override;

    // Starts the media framework on a worker thread and holds the player back until it is
    // ready. Its first start on a machine searches every installed plug-in for seconds;
    // the window stays usable meanwhile, and only playing before then waits for it.
    void prepare_player_in_background();

    // Stops, forgets an earlier error report and chooses the source: a file, the merged
    // "narration_combined.wav" of a split-audio folder, or the internal clock.
    void load_audio(const std::optional<std::string>& path);
    void set_fallback_duration(double seconds);

    bool is_playing() const { return playing_; }
    bool has_audio() const { return has_audio_; }
    double position() const;
    double duration() const;
    // Signed playback speed: 1, 2, 4 forward; -1, -2, -4 in reverse.
    double speed() const { return rate_; }

    void play();
    void pause();
    void toggle();
    void stop();
    void seek(double seconds);

    // J, K, L: reverse, pause, forward; J or L again doubles the speed up to 4x.
    void shuttle_reverse();
    void shuttle_pause();
    void shuttle_forward();
    // Home and End.
    void go_to_start();
    void go_to_end();
    // Plays from a margin before the time to a margin after it, then puts the playhead
    // back where it was. Any transport action in between cancels the return.
    void play_around(double time, double margin = PLAY_AROUND_MARGIN_S);
    bool is_playing_around() const { return around_.has_value(); }

signals:
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playStateChanged(bool playing);
    void mediaError(const QString& message);
    void speedChanged(double speed);
    // A translated, user-facing note (an unsupported speed, silent reverse play).
    void statusMessage(const QString& message);

private:
    struct AroundCut {
        double stop_at = 0.0;
        double return_to = 0.0;
    };

    bool clock_driven() const { return !has_audio_ || rate_ < 0.0; }
    double clock_limit() const;
    double clock_position() const;
    void set_source(const QString& file);
    void clear_source();
    void start_playing(double rate);
    void change_speed(double rate);
    bool apply_player_rate(double rate);
    void pause_playback();
    void seek_to(double seconds);
    void finish_around();
    void on_tick();
    void check_audio_stall();
    void on_media_status(QMediaPlayer::MediaStatus status);
    void on_player_error(const QString& text);
    void restart_clock_at(double seconds);

    // Made on first need, so that a window without narration never starts the framework.
    QMediaPlayer& player();

    std::unique_ptr<QAudioOutput> audio_output_;
    std::unique_ptr<QMediaPlayer> player_;
    QUrl source_;
    MediaWarmup* warmup_ = nullptr;
    QTimer tick_;
    bool has_audio_ = false;
    bool playing_ = false;
    double fallback_duration_ = 0.0;
    double clock_base_ = 0.0;
    QElapsedTimer elapsed_;
    bool error_reported_ = false;
    double rate_ = 1.0;
    std::optional<AroundCut> around_;
    // Watchdog of a player that reports playing without moving.
    qint64 last_player_ms_ = -1;
    QElapsedTimer player_still_;
};

}  // namespace vf
