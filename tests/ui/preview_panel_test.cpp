// The preview on the offscreen platform: what the canvas finds and draws for a time,
// how the subtitle is laid out, and how the slider and buttons talk to the window.
#include "ui/widgets/preview_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "images/image_cache.h"
#include "support/test_support.h"
#include "timeline/timeline_model.h"
#include "ui/widget_app.h"
#include "ui/widgets/preview_canvas.h"
#include "ui/widgets/preview_navigation.h"
#include "ui/widgets/preview_text.h"
#include "ui/widgets/seek_slider.h"

namespace vf {
namespace {

using test::ensure_widget_app;

Clip clip(int scene, const std::string& image, double start, double end) {
    Clip c;
    c.scene = scene;
    c.image = image;
    c.start = start;
    c.end = end;
    return c;
}

Subtitle subtitle(int index, double start, double end, const std::string& text) {
    Subtitle s;
    s.index = index;
    s.start = start;
    s.end = end;
    s.text = text;
    return s;
}

// Counts the pixels that exactly equal the colour inside the area, bottom and right edges
// included; a default (null) rect means the whole image, and the area must lie within the image.
int count_colour(const QImage& image, QColor colour, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// A project of three clips (a gap between the second and third), two subtitles, three
// images of which one is missing and one broken.
class PreviewTest : public ::testing::Test {
protected:
    // Writes red.png at 400 x 100, maps missing.png to a path that is never written, and writes
    // broken.png with bytes that are not a PNG; the clips cover 0–2, 2–4 and 5–6 s, leaving a gap
    // from 4 to 5.
    void SetUp() override {
        ensure_widget_app();
        ASSERT_TRUE(dir_.isValid());
        add_image("red.png", Qt::red, 400, 100);
        images_["missing.png"] = dir_.filePath("missing.png").toStdString();
        test::write_file(dir_.filePath("broken.png").toStdString(), "not a png");
        images_["broken.png"] = dir_.filePath("broken.png").toStdString();
        project_.timeline.clips = {clip(1, "red.png", 0, 2), clip(2, "missing.png", 2, 4),
                                   clip(3, "broken.png", 5, 6)};
        project_.subtitles = {subtitle(1, 0.5, 1.5, "Hello there"), subtitle(2, 2.5, 3.5, "World")};
        model_.set_project(&project_);
    }

    void add_image(const std::string& name, QColor colour, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = dir_.filePath(QString::fromStdString(name));
        ASSERT_TRUE(image.save(file));
        images_[name] = file.toStdString();
    }

    // The canvas keeps pointers to the fixture's model, subtitles, images and cache, so it must
    // not outlive the fixture.
    void attach(PreviewCanvas& canvas) {
        canvas.set_sources(&model_, &project_.subtitles, &images_, &cache_);
    }

    // The canvas at a time, once the cache has answered for its image.
    QImage frame_at(PreviewCanvas& canvas, double time) {
        // Setting the time picks the image path; pixmap() starts the load, and the wait lasts
        // until the cache is no longer pending. Its result is ignored: a failed load is also an
        // answer.
        canvas.set_time(time);
        const std::string path = canvas.current_image_path();
        if (!path.empty()) {
            cache_.pixmap(path);
            (void)QTest::qWaitFor([&] { return !cache_.is_pending(path); }, 5000);
        }
        // The grab is converted to RGB32 so that pixelColor compares against opaque colours
        // exactly.
        return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir_;
    Project project_;
    ImageMap images_;
    TimelineModel model_;
    ImageCache cache_;
};

TEST_F(PreviewTest, CanvasFindsTheClipAndSubtitleUnderThePlayhead) {
    PreviewCanvas canvas;
    attach(canvas);
    struct Case {
        double time;
        int scene;  // 0: no clip
        const char* subtitle;
    };
    // Clip and subtitle spans include their start and exclude their end: 1.5 ends "Hello there",
    // 2.0 is already scene 2, 4.5 falls in the gap, and 6.0 is past the last clip.
    const Case cases[] = {
        {0.0, 1, nullptr},  {0.5, 1, "Hello there"}, {1.5, 1, nullptr}, {2.0, 2, nullptr},
        {3.49, 2, "World"}, {4.5, 0, nullptr},       {5.0, 3, nullptr}, {6.0, 0, nullptr},
    };
    for (const Case& c : cases) {
        canvas.set_time(c.time);
        const Clip* clip = canvas.current_clip();
        EXPECT_EQ(clip ? clip->scene : 0, c.scene) << c.time;
        const Subtitle* sub = canvas.current_subtitle();
        EXPECT_EQ(sub ? sub->text : std::string("-"), c.subtitle ? c.subtitle : "-") << c.time;
    }

    // An edit moves the cut; refresh finds the clip again at the same time.
    canvas.set_time(1.9);
    // The playhead stays at 1.9 while the cut moves from 2.0 to 1.8, which puts 1.9 in the second
    // clip; refresh() is called because the time itself did not change.
    model_.set_clip_times(project_.timeline.clips[0].id, 0.0, 1.8);
    model_.set_clip_times(project_.timeline.clips[1].id, 1.8, 4.0);
    canvas.refresh();
    ASSERT_TRUE(canvas.current_clip());
    EXPECT_EQ(canvas.current_clip()->scene, 2);
}

// Between cuts only the information box repaints (its clock moves with the playhead);
// the whole frame repaints when the clip or the subtitle changes.
TEST_F(PreviewTest, BetweenCutsOnlyTheClockRepaints) {
    PreviewCanvas canvas;
    attach(canvas);
    canvas.resize(480, 270);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // Records the rect of every paint event the canvas gets and returns false, so painting still
    // happens.
    struct Recorder : QObject {
        std::vector<QRect> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    } recorder;
    canvas.installEventFilter(&recorder);

    // Loading and showing the image first leaves only the time changes below as a cause for
    // repaints.
    frame_at(canvas, 0.1);  // the image decoded and shown: nothing else is on its way
    QTest::qWait(30);
    recorder.painted.clear();
    // About ten steps of 0.033 s, all in clip 1 and all before the subtitle that starts at 0.5.
    for (double t = 0.12; t < 0.45; t += 0.033) {  // same clip, no subtitle
        canvas.set_time(t);
        QTest::qWait(5);
    }
    QTest::qWait(30);
    ASSERT_FALSE(recorder.painted.empty()) << "the clock never moved";
    // Each repaint stays within the top 40 pixels and is narrower than the canvas, that is, only
    // the information box.
    for (const QRect& rect : recorder.painted) {
        EXPECT_LE(rect.bottom(), 40);
        EXPECT_LT(rect.width(), canvas.width());
    }
    recorder.painted.clear();
    // 0.6 falls inside the subtitle from 0.5 to 1.5, so the last paint must cover the whole
    // canvas.
    canvas.set_time(0.6);  // the subtitle appears
    QTest::qWait(30);
    ASSERT_FALSE(recorder.painted.empty());
    EXPECT_EQ(recorder.painted.back(), canvas.rect());
}

TEST_F(PreviewTest, DrawsTheImageFittedAndCentredWithTheSubtitleInsideTheFrame) {
    PreviewCanvas canvas;
    attach(canvas);
    canvas.resize(480, 270);
    const QImage plain = frame_at(canvas, 0.2);
    // 400 x 100 fitted into 480 x 270 is 480 x 120, centred at y = 75 ... 194.
    EXPECT_EQ(plain.pixelColor(240, 135), QColor(Qt::red));
    // Rows 72 and 197 lie just outside the fitted image, in the black bars above and below it.
    EXPECT_EQ(plain.pixelColor(240, 72), QColor(Qt::black));
    EXPECT_EQ(plain.pixelColor(240, 197), QColor(Qt::black));
    // At 0.2 there is no subtitle, so there is no white at all.
    EXPECT_EQ(count_colour(plain, Qt::white), 0);

    const QImage titled = frame_at(canvas, 0.7);
    const int white = count_colour(titled, Qt::white);
    ASSERT_GT(white, 20) << "the subtitle is burnt in";
    // Every white pixel lies in the bottom band and within the middle 90 %.
    const QRect band(24, 270 - 16 - 40, 480 - 48, 16 + 40);
    EXPECT_EQ(count_colour(titled, Qt::white, band), white);
}

TEST_F(PreviewTest, MissingBrokenAndEmptyPlacesSaySo) {
    PreviewCanvas canvas;
    attach(canvas);
    canvas.resize(480, 270);
    // These two greys mark a place whose image cannot be shown and a place with no clip.
    const QColor missing(0x66, 0x6a, 0x76);
    const QColor empty(0x3c, 0x3f, 0x49);
    struct Case {
        double time;
        QColor expected;
        QColor absent;
    };
    // 2.1 falls in the clip for missing.png and 5.1 in the clip for broken.png, and both draw the
    // missing colour; 4.5 falls in the gap and draws the empty colour.
    const Case cases[] = {{2.1, missing, empty}, {5.1, missing, empty}, {4.5, empty, missing}};
    for (const Case& c : cases) {
        const QImage frame = frame_at(canvas, c.time);
        EXPECT_GT(count_colour(frame, c.expected), 0) << c.time;
        EXPECT_EQ(count_colour(frame, c.absent), 0) << c.time;
    }
    // The cache records a failure only for the file that exists but does not decode.
    EXPECT_TRUE(cache_.is_failed(images_["broken.png"]));
    EXPECT_FALSE(cache_.is_failed(images_["missing.png"]));

    // Without a cache, even red.png at 0.2 is drawn in the empty colour.
    PreviewCanvas without_cache;
    without_cache.set_sources(&model_, &project_.subtitles, &images_, nullptr);
    without_cache.resize(480, 270);
    without_cache.set_time(0.2);
    EXPECT_GT(
        count_colour(without_cache.grab().toImage().convertToFormat(QImage::Format_RGB32), empty),
        0);
}

TEST(PreviewText, SubtitleWrapsKeepsTheLastFourLinesAndScalesWithHeight) {
    ensure_widget_app();
    QFont font;
    font.setPointSize(20);
    const QFontMetrics metrics(font);
    // The width of three words at 20 points is the line limit used below.
    const int limit = metrics.horizontalAdvance(QStringLiteral("word word word"));

    // A single word wider than the limit stays on one line instead of being split.
    const QString long_word(40, QLatin1Char('W'));
    const QStringList single = wrap_subtitle(long_word, metrics, limit);
    ASSERT_EQ(single.size(), 1);
    EXPECT_GT(metrics.horizontalAdvance(single.first()), limit);

    // The limit fits exactly one group of three tokens, so there are six lines, and only the last
    // four are kept.
    const QStringList six =
        wrap_subtitle(QStringLiteral("l1 l1 l1 l2 l2 l2 l3 l3 l3 l4 l4 l4 l5 l5 l5 l6 l6 l6"),
                      metrics, metrics.horizontalAdvance(QStringLiteral("l1 l1 l1")));
    EXPECT_EQ(six, (QStringList{"l3 l3 l3", "l4 l4 l4", "l5 l5 l5", "l6 l6 l6"}));
    // Spaces, newlines and tabs collapse to single spaces and the ends are trimmed; text made only
    // of spaces gives no lines.
    EXPECT_EQ(wrap_subtitle(QStringLiteral("  spaced \n out\t"), metrics, limit),
              QStringList{"spaced out"});
    EXPECT_TRUE(wrap_subtitle(QStringLiteral("   "), metrics, limit).isEmpty());

    // These pairs fit height / 24 with a minimum of 11: 720 gives 30, 1080 gives 45, and 264 and
    // everything below it give 11.
    const std::pair<int, int> sizes[] = {{720, 30}, {264, 11}, {263, 11}, {180, 11}, {1080, 45}};
    for (const auto& [height, points] : sizes) EXPECT_EQ(subtitle_point_size(height), points);
}

TEST(PreviewText, SubtitleLookupAndInformationLine) {
    const std::vector<Subtitle> subs = {subtitle(1, 1.0, 2.0, "a"), subtitle(2, 2.0, 3.0, "b"),
                                        subtitle(3, 5.0, 6.0, "c")};
    // The start times, in order, one for each entry in subs.
    const std::vector<double> starts = {1.0, 2.0, 5.0};
    // Subtitles include their start and exclude their end: 2.0 finds b and not a, and 3.0 and 6.0
    // find nothing.
    const std::pair<double, const char*> cases[] = {{0.5, nullptr}, {1.0, "a"},     {1.99, "a"},
                                                    {2.0, "b"},     {3.0, nullptr}, {5.5, "c"},
                                                    {6.0, nullptr}};
    for (const auto& [time, text] : cases) {
        const Subtitle* found = subtitle_at(subs, starts, time);
        EXPECT_EQ(found ? found->text : std::string("-"), text ? text : "-") << time;
    }
    const Clip c = clip(7, "07.png", 0, 1);
    // The time is followed by three spaces, the scene and the image; without a clip only the time
    // is shown.
    EXPECT_EQ(preview_info_text(83.25, &c), QStringLiteral("0:01:23.250   Scene 7   07.png"));
    EXPECT_EQ(preview_info_text(0.0, nullptr), QStringLiteral("0:00:00.000"));
}

TEST_F(PreviewTest, SceneButtonsStepBetweenClipStarts) {
    // Clips start at 0, 2 and 5.
    const std::pair<double, std::optional<double>> next[] = {
        {0.0, 2.0}, {1.9995, 5.0},       {2.0, 5.0},
        {4.0, 5.0}, {5.0, std::nullopt}, {9.0, std::nullopt}};
    // The next start must be later than the position, with 1.9995 treated as already at 2.0; past
    // the last start there is none.
    for (const auto& [position, target] : next)
        EXPECT_EQ(next_scene_start(model_, position), target) << position;
    // A position up to about 0.05 s past a start goes to the start before it: 2.04 gives 0 but
    // 2.06 gives 2; nothing comes before 0.
    const std::pair<double, double> previous[] = {{0.0, 0.0}, {2.04, 0.0}, {2.06, 2.0},
                                                  {5.0, 2.0}, {5.3, 5.0},  {9.0, 5.0}};
    for (const auto& [position, target] : previous)
        EXPECT_EQ(previous_scene_start(model_, position), target) << position;
}

class PanelTest : public PreviewTest {
protected:
    // The panel's canvas uses the fixture's sources, and the panel is shown and exposed so the
    // slider has real geometry for the mouse events.
    void SetUp() override {
        PreviewTest::SetUp();
        panel_ = std::make_unique<PreviewPanel>();
        panel_->canvas()->set_sources(&model_, &project_.subtitles, &images_, &cache_);
        panel_->resize(600, 400);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
    }
    // A point on the groove at a fraction of the slider's width, halfway down; a width of 500 and
    // 0.75 give x = 375.
    QPoint groove_point(double fraction) const {
        SeekSlider* slider = panel_->slider();
        return QPoint(static_cast<int>(slider->width() * fraction), slider->height() / 2);
    }
    std::unique_ptr<PreviewPanel> panel_;
};

TEST_F(PanelTest, DurationPlayStateAndTimeFollowTheController) {
    EXPECT_EQ(panel_->time_label()->text(), QStringLiteral("0:00:00.000 / 0:00:00.000"));
    QSignalSpy seeks(panel_.get(), &PreviewPanel::seekRequested);
    panel_->set_duration(6.0);
    // The slider counts milliseconds, so 6.0 s is 6000.
    EXPECT_EQ(panel_->slider()->maximum(), 6000);
    panel_->set_time(2.5);
    EXPECT_EQ(panel_->slider()->value(), 2500);
    EXPECT_EQ(panel_->time_label()->text(), QStringLiteral("0:00:02.500 / 0:00:06.000"));
    EXPECT_EQ(panel_->canvas()->current_clip()->scene, 2);
    EXPECT_TRUE(seeks.isEmpty()) << "following playback never seeks back";
    // A negative duration leaves the range at 0.
    panel_->set_duration(-3.0);
    EXPECT_EQ(panel_->slider()->maximum(), 0);

    // The second button found is the play toggle.
    auto* play = panel_->findChildren<QPushButton*>().at(1);
    EXPECT_EQ(play->text(), QString::fromUtf8("\u25B6 Play"));
    panel_->set_playing(true);
    EXPECT_EQ(play->text(), QString::fromUtf8("\u23F8 Pause"));
    panel_->set_playing(false);
    EXPECT_EQ(play->text(), QString::fromUtf8("\u25B6 Play"));
}

TEST_F(PanelTest, ButtonsEmitTheirRequestsWithoutTakingFocus) {
    QSignalSpy prev(panel_.get(), &PreviewPanel::prevSceneClicked);
    QSignalSpy play(panel_.get(), &PreviewPanel::playToggled);
    QSignalSpy stop(panel_.get(), &PreviewPanel::stopClicked);
    QSignalSpy next(panel_.get(), &PreviewPanel::nextSceneClicked);
    const auto buttons = panel_->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    // No button takes focus, and each click emits exactly one of the four signals.
    for (QPushButton* button : buttons) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(prev.size() + play.size() + stop.size() + next.size(), 4);
    EXPECT_EQ(prev.size(), 1);
    EXPECT_EQ(play.size(), 1);
    EXPECT_EQ(stop.size(), 1);
    EXPECT_EQ(next.size(), 1);
}

TEST_F(PanelTest, DraggingShowsFramesLiveAndSeeksOnlyOnRelease) {
    panel_->set_duration(6.0);
    SeekSlider* slider = panel_->slider();
    QSignalSpy seeks(panel_.get(), &PreviewPanel::seekRequested);

    // A click on the groove far from the handle jumps there and holds the handle.
    QTest::mousePress(slider, Qt::LeftButton, {}, groove_point(0.75));
    EXPECT_TRUE(panel_->slider_held());
    EXPECT_NEAR(slider->value(), 4500, 300);
    EXPECT_NEAR(panel_->canvas()->time(), slider->value() / 1000.0, 1e-9);
    EXPECT_TRUE(seeks.isEmpty());

    // Playback does not pull the held handle away.
    panel_->set_time(0.3);
    EXPECT_NEAR(slider->value(), 4500, 300);

    // At 20 % the value is about 1200 ms, inside clip 1 (0–2 s).
    QTest::mouseMove(slider, groove_point(0.2));
    EXPECT_NEAR(slider->value(), 1200, 300);
    EXPECT_EQ(panel_->canvas()->current_clip()->scene, 1) << "the frame follows the drag";
    EXPECT_TRUE(seeks.isEmpty()) << "the audio moves only on release";

    // The release sends a single seek, at the final value in seconds.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, groove_point(0.2));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks.first().first().toDouble(), slider->value() / 1000.0);
    EXPECT_FALSE(panel_->slider_held());
}

TEST_F(PanelTest, AnEmptyRangeIgnoresClicks) {
    // With a range of 0 a click leaves the value at 0, and any seek that is emitted must be to 0.
    panel_->set_duration(0.0);
    QSignalSpy seeks(panel_.get(), &PreviewPanel::seekRequested);
    QTest::mouseClick(panel_->slider(), Qt::LeftButton, {}, groove_point(0.8));
    EXPECT_EQ(panel_->slider()->value(), 0);
    for (const QList<QVariant>& args : seeks) EXPECT_EQ(args.first().toDouble(), 0.0);
}

}  // namespace
}  // namespace vf
