// The playhead clock: the internal clock without audio, transport signals, shuttle
// speeds, playing around a cut, and falling back to the internal clock when the audio
// cannot be played (broken file, or no usable audio output on this machine).
#include "preview/playback_controller.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vf {
namespace {

// Collects the first argument of each recorded emission, in emission order, as a double; a
// QSignalSpy is a list of argument lists, one per emission.
std::vector<double> doubles(const QSignalSpy& spy) {
    std::vector<double> values;
    for (const QList<QVariant>& args : spy) values.push_back(args.first().toDouble());
    return values;
}
// The same for the boolean play state carried by playStateChanged.
std::vector<bool> bools(const QSignalSpy& spy) {
    std::vector<bool> values;
    for (const QList<QVariant>& args : spy) values.push_back(args.first().toBool());
    return values;
}

// Each test gets its own temporary folder, removed with the fixture, for the audio files it
// writes.
class PlaybackTest : public ::testing::Test {
protected:
    // The GUI application must exist before any controller, timer or media object is made; ASSERT
    // ends the test early if the temporary folder could not be created.
    void SetUp() override {
        test::ensure_gui_app();
        ASSERT_TRUE(dir_.isValid());
    }
    // Only builds a path inside the temporary folder; the file itself is not created here.
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir dir_;
};

TEST_F(PlaybackTest, InternalClockRunsToTheEndThenPausesAndStartsOverOnPlay) {
    PlaybackController controller;
    controller.set_fallback_duration(1.0);
    QSignalSpy positions(&controller, &PlaybackController::positionChanged);
    QSignalSpy states(&controller, &PlaybackController::playStateChanged);

    controller.play();
    EXPECT_TRUE(controller.is_playing());
    // qWaitFor runs the event loop, so the controller's timer can tick; without it the clock would
    // never advance inside this test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.is_playing(); }, 5000));
    EXPECT_EQ(bools(states), (std::vector<bool>{true, false}));
    const std::vector<double> seen = doubles(positions);
    // At one tick per 33 ms a one-second run gives about 30 positions, so 4 is a loose floor that
    // still passes on a slow machine.
    ASSERT_GE(seen.size(), 4u) << "ticks every 33 ms while playing";
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    // The last reported position is exactly the length, so the clock stops at the end instead of
    // overshooting it by part of a tick.
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_DOUBLE_EQ(controller.position(), 1.0);

    positions.clear();
    controller.play();
    // wait returns at the first positionChanged after play, which shows where the restarted clock
    // begins.
    ASSERT_TRUE(positions.wait(10000));
    EXPECT_LT(doubles(positions).front(), 0.3) << "a clock at its end starts over";
    controller.stop();
}

TEST_F(PlaybackTest, PauseSeekAndStopMoveTheInternalClock) {
    PlaybackController controller;
    controller.set_fallback_duration(10.0);
    QSignalSpy positions(&controller, &PlaybackController::positionChanged);
    QSignalSpy states(&controller, &PlaybackController::playStateChanged);

    // Seeking past the 10-second length emits the raw target 25, while position() is held at 10.
    controller.seek(25.0);
    EXPECT_EQ(doubles(positions).back(), 25.0) << "the seek target is reported as asked";
    EXPECT_DOUBLE_EQ(controller.position(), 10.0) << "the clock stays within its length";

    controller.seek(3.2);
    controller.play();
    // 120 ms at speed 1 moves the clock about 0.12 s, so the paused position lies above 3.2.
    QTest::qWait(120);
    controller.pause();
    const double paused_at = controller.position();
    EXPECT_GT(paused_at, 3.2);
    EXPECT_DOUBLE_EQ(doubles(positions).back(), paused_at) << "pause reports where it stopped";
    // Long enough to cover at least one 33 ms tick, so a clock still running would show.
    QTest::qWait(60);
    EXPECT_DOUBLE_EQ(controller.position(), paused_at) << "a paused clock stands still";
    controller.play();
    ASSERT_TRUE(positions.wait(10000));
    EXPECT_GE(doubles(positions).back(), paused_at) << "playing again continues from there";
    controller.stop();
    EXPECT_DOUBLE_EQ(controller.position(), 0.0);

    // Cleared so that only what the second stop emits is counted.
    states.clear();
    positions.clear();
    controller.stop();
    EXPECT_EQ(doubles(positions), (std::vector<double>{0.0}));
    EXPECT_TRUE(states.isEmpty()) << "stopping while stopped changes no play state";
}

TEST_F(PlaybackTest, ShuttleKeysChangeSpeedAndDirection) {
    PlaybackController controller;
    controller.set_fallback_duration(100.0);
    controller.seek(50.0);
    // One row per key press: the speed and play state the controller must have afterwards.
    struct Step {
        char key;
        double speed;
        bool playing;
    };
    // L doubles the forward speed up to 4 (1, 2, 4, then 4 again). J from forward play turns to -1
    // and then doubles down to -4. K pauses and sets the speed back to 1.
    const Step steps[] = {
        {'L', 1, true},  {'L', 2, true},  {'L', 4, true},  {'L', 4, true},
        {'J', -1, true}, {'J', -2, true}, {'J', -4, true}, {'J', -4, true},
        {'L', 1, true},  {'K', 1, false}, {'J', -1, true}, {'K', 1, false},
    };
    for (const Step& step : steps) {
        if (step.key == 'L') controller.shuttle_forward();
        if (step.key == 'J') controller.shuttle_reverse();
        if (step.key == 'K') controller.shuttle_pause();
        EXPECT_EQ(controller.speed(), step.speed) << "after " << step.key;
        EXPECT_EQ(controller.is_playing(), step.playing) << "after " << step.key;
    }
}

TEST_F(PlaybackTest, ShuttleSpeedsMoveTheClockAccordingly) {
    struct Case {
        int presses;  // positive: L presses, negative: J presses
        double velocity;
    };
    // Three L presses go 1, 2, 4, so they end at velocity 4. Three J presses end at -4.
    const Case cases[] = {{1, 1.0}, {2, 2.0}, {3, 4.0}, {-1, -1.0}, {-3, -4.0}};
    for (const Case& c : cases) {
        PlaybackController controller;
        controller.set_fallback_duration(100.0);
        controller.seek(50.0);
        // Started before the presses, so its elapsed time covers all the time the clock could have
        // run and gives an upper bound on the distance.
        QElapsedTimer outer;
        outer.start();
        for (int i = 0; i < std::abs(c.presses); ++i)
            c.presses > 0 ? controller.shuttle_forward() : controller.shuttle_reverse();
        QTest::qWait(300);
        const double moved = controller.position() - 50.0;
        // For example, velocity 4 with 305 ms elapsed allows at most 4 × 0.305 + 0.01 = 1.23 s of
        // movement.
        const double most = std::abs(c.velocity) * outer.elapsed() / 1000.0 + 0.01;
        controller.pause();
        // 300 ms at speed |v| moves at least 0.3 × |v|; the 0.29 leaves 10 ms of slack. The sign
        // flip makes reverse movement count as positive.
        EXPECT_GE(moved * (c.velocity > 0 ? 1 : -1), std::abs(c.velocity) * 0.29) << c.presses;
        EXPECT_LE(std::abs(moved), most) << c.presses;
    }
}

// At speed -2 from 0.2 s the start is reached after about 0.1 s. The clock must stop there at
// exactly 0 and drop back to speed 1.
TEST_F(PlaybackTest, ReverseStopsAtTheStart) {
    PlaybackController controller;
    controller.set_fallback_duration(10.0);
    controller.seek(0.2);
    controller.shuttle_reverse();
    controller.shuttle_reverse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.is_playing(); }, 3000));
    EXPECT_DOUBLE_EQ(controller.position(), 0.0);
    EXPECT_EQ(controller.speed(), 1.0);
}

TEST_F(PlaybackTest, HomeAndEndJumpToTheEdges) {
    PlaybackController controller;
    controller.set_fallback_duration(42.0);
    controller.seek(7.0);
    controller.go_to_end();
    EXPECT_DOUBLE_EQ(controller.position(), 42.0);
    controller.go_to_start();
    EXPECT_DOUBLE_EQ(controller.position(), 0.0);
}

TEST_F(PlaybackTest, PlayAroundTheCutReturnsThePlayhead) {
    PlaybackController controller;
    controller.set_fallback_duration(20.0);
    controller.seek(12.5);
    QSignalSpy positions(&controller, &PlaybackController::positionChanged);
    QSignalSpy states(&controller, &PlaybackController::playStateChanged);

    // Plays from 5.0 − 0.2 = 4.8 to about 5.2, then puts the playhead back at 12.5, where it was
    // before.
    controller.play_around(5.0, 0.2);
    EXPECT_TRUE(controller.is_playing_around());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.is_playing(); }, 3000));
    const std::vector<double> seen = doubles(positions);
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.front(), 4.8) << "starts a margin before the cut";
    double furthest = 0.0;
    // The last position is skipped because it is the return to 12.5, which would hide the furthest
    // point actually played.
    for (size_t i = 0; i + 1 < seen.size(); ++i) furthest = std::max(furthest, seen[i]);
    EXPECT_GE(furthest, 5.2) << "plays to a margin after the cut";
    // Bounds the overshoot past the end of the window to less than 0.3 s.
    EXPECT_LT(furthest, 5.5);
    EXPECT_DOUBLE_EQ(seen.back(), 12.5);
    EXPECT_DOUBLE_EQ(controller.position(), 12.5);
    EXPECT_FALSE(controller.is_playing_around());
    EXPECT_EQ(bools(states), (std::vector<bool>{true, false}));

    // Any transport action cancels the return.
    controller.play_around(5.0, 0.5);
    controller.pause();
    const double paused_at = controller.position();
    // Longer than the remaining window, so a return still pending after the pause would have moved
    // the playhead by now.
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(controller.position(), paused_at);
    // Paused right after starting at 4.5, so the playhead is still before the cut.
    EXPECT_LT(paused_at, 5.0);

    // Near the start the margin is cut at 0.
    positions.clear();
    controller.seek(9.0);
    controller.play_around(0.1, 0.3);
    // Index 0 is the seek to 9.0; index 1 is the start of the window, 0.1 − 0.3 held at 0.
    EXPECT_DOUBLE_EQ(doubles(positions)[1], 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.is_playing(); }, 3000));
    EXPECT_DOUBLE_EQ(controller.position(), 9.0);
}

TEST_F(PlaybackTest, SplitAudioFolderUsesTheMergedNarrationOrTheInternalClock) {
    PlaybackController controller;
    const std::string folder = path("split");
    ASSERT_TRUE(test::make_tone_wav(folder + "/01.wav", 0.5));
    controller.load_audio(folder);
    EXPECT_FALSE(controller.has_audio()) << "not merged yet";
    controller.set_fallback_duration(3.0);
    controller.play();
    QTest::qWait(100);
    EXPECT_GT(controller.position(), 0.0) << "the internal clock runs instead";
    controller.stop();

    ASSERT_TRUE(test::make_tone_wav(folder + "/narration_combined.wav", 0.5));
    controller.load_audio(folder);
    EXPECT_TRUE(controller.has_audio());
    // Passing no path, or a path to a file that does not exist, leaves the controller without
    // audio.
    controller.load_audio(std::nullopt);
    EXPECT_FALSE(controller.has_audio());
    controller.load_audio(path("missing.wav"));
    EXPECT_FALSE(controller.has_audio());
}

TEST_F(PlaybackTest, NarrationPlaysOrFallsBackToTheClockWithoutFreezing) {
    PlaybackController controller;
    const std::string wav = path("narration.wav");
    ASSERT_TRUE(test::make_tone_wav(wav, 3.0));
    QSignalSpy durations(&controller, &PlaybackController::durationChanged);
    QSignalSpy errors(&controller, &PlaybackController::mediaError);
    controller.set_fallback_duration(3.0);
    controller.load_audio(wav);
    ASSERT_TRUE(controller.has_audio());
    // The real length comes from the player asynchronously, through durationChanged, some time
    // after load_audio returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !durations.isEmpty(); }, 5000));
    EXPECT_NEAR(durations.last().first().toDouble(), 3.0, 0.05);

    controller.seek(0.5);
    controller.play();
    // With a sound card the player moves the playhead; without one it stalls or
    // fails, and the internal clock must take over from where it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.position() > 1.0; }, 6000))
        << "playhead stuck at " << controller.position();
    EXPECT_TRUE(controller.is_playing());
    // The error path: the controller drops the audio and reports exactly one error. RecordProperty
    // stores the reason in the test's result output.
    if (!errors.isEmpty()) {
        RecordProperty("fallback_reason", errors.first().first().toString().toStdString());
        EXPECT_FALSE(controller.has_audio());
        EXPECT_EQ(errors.size(), 1);
    }
    controller.stop();
    // stop returns to 0 on either clock.
    EXPECT_DOUBLE_EQ(controller.position(), 0.0);
}

// While the media framework starts in the background, a seek is kept for the player; the
// player then comes by itself, without anyone pressing play.
TEST_F(PlaybackTest, PlayerPreparedInTheBackgroundKeepsTheSeekAndLoadsTheNarration) {
    PlaybackController controller;
    const std::string wav = path("narration.wav");
    ASSERT_TRUE(test::make_tone_wav(wav, 3.0));
    QSignalSpy durations(&controller, &PlaybackController::durationChanged);
    controller.set_fallback_duration(2.0);
    // Started before load_audio and seek, so both happen while the player may not exist yet.
    controller.prepare_player_in_background();
    controller.load_audio(wav);
    controller.seek(1.25);
    EXPECT_TRUE(controller.has_audio());
    EXPECT_DOUBLE_EQ(controller.position(), 1.25);
    // Until the player reports the file's length, duration() gives the fallback set above.
    EXPECT_DOUBLE_EQ(controller.duration(), 2.0) << "the fallback until the player knows";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !durations.isEmpty(); }, 8000));
    EXPECT_NEAR(controller.duration(), 3.0, 0.05);
}

TEST_F(PlaybackTest, MediaErrorSwitchesToTheClockAndIsReportedOncePerLoad) {
    PlaybackController controller;
    const std::string broken = path("broken.wav");
    // Passing the length 16 keeps the embedded zero bytes, which would otherwise end the literal
    // early. Filler follows, so the file starts like a WAV but cannot be decoded.
    test::write_file(broken,
                     std::string("RIFF\x10\x00\x00\x00WAVEjunk", 16) + std::string(64, 'x'));
    controller.set_fallback_duration(5.0);
    QSignalSpy errors(&controller, &PlaybackController::mediaError);

    controller.load_audio(broken);
    controller.seek(1.0);
    controller.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 6000));
    EXPECT_FALSE(controller.has_audio());
    EXPECT_FALSE(errors.first().first().toString().isEmpty());
    // After the error the fallback clock keeps the playhead moving; the next lines check that the
    // position really grows.
    EXPECT_TRUE(controller.is_playing()) << "the playhead keeps moving on the clock";
    const double before = controller.position();
    QTest::qWait(150);
    EXPECT_GT(controller.position(), before);
    EXPECT_EQ(errors.size(), 1);

    // Loading again, even the same file, allows one new error report.
    controller.load_audio(broken);
    controller.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }, 6000))
        << "a new load reports its error again";
    EXPECT_EQ(errors.size(), 2);
    controller.stop();
}

}  // namespace
}  // namespace vf
