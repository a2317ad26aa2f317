// Renders small projects for real and reads the files back with ffprobe, ffmpeg and our
// own decoders: codecs, size, length, the picture on both sides of every cut, the sound.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "audio/media_decoder.h"
#include "audio/video_reader.h"
#include "render/renderer.h"
#include "render_test_helpers.h"
#include "support/test_support.h"

namespace vf::render {
namespace {

namespace fs = std::filesystem;
using test::clip_of;
using test::near;

// At 10 fps the 5 s timeline gives 50 frames, and one frame, 0.1 s, is the tolerance for every
// length checked below.
constexpr int FPS = 10;
const QSize SIZE(320, 180);

// Runs a tool and waits up to 60 s. A non-zero exit code is a non-fatal failure reported with the
// tool's stderr, and standard output is returned either way.
QByteArray run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class RenderOutput : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        // Same shape as the frame, so it fills it.
        solid("red.png", {320, 180}, Qt::red);
        solid("green.png", {400, 300}, Qt::green);  // 4:3, so fitted with bars
        // Two seconds of video: blue, then yellow.
        const QString video = QString::fromStdString(path("clip.mp4"));
        // Each colour lasts 1 s at 25 fps in 160x90, half the output size. The temporary directory
        // is fresh, so no -y is needed.
        run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=160x90:r=25:d=1", "-f",
                       "lavfi", "-i", "color=c=yellow:s=160x90:r=25:d=1", "-filter_complex",
                       "concat=n=2:v=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", video});
        project_.images["clip.mp4"] = path("clip.mp4");
        // Red fills 0 to 1 s and green 1 to 2.05 s, then nothing until 2.5 s. The video runs 2.5
        // to 4.5 s, and lost.png, which has no entry in images, takes the last half second.
        project_.timeline.clips = {clip_of("red.png", 0.0, 1.0), clip_of("green.png", 1.0, 2.05),
                                   clip_of("clip.mp4", 2.5, 4.5), clip_of("lost.png", 4.5, 5.0)};
        project_.timeline.duration = 5.0;
        options_.video = VideoSettings{SIZE, FPS, 23};
    }

    std::string path(const std::string& name) const {
        return (fs::path(dir_.path().toStdString()) / name).string();
    }
    // Writes a flat image of the given size and colour and registers it under its file name. A
    // failed save is a fatal failure that returns from this helper.
    void solid(const std::string& name, QSize size, Qt::GlobalColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(QString::fromStdString(path(name))));
        project_.images[name] = path(name);
    }
    // Parses ffprobe's JSON listing of every stream and of the container format.
    nlohmann::json probe(const std::string& file) {
        return nlohmann::json::parse(run("ffprobe", {"-v", "error", "-show_streams", "-show_format",
                                                     "-of", "json", QString::fromStdString(file)})
                                         .toStdString());
    }
    // The centre pixel of the frame ffmpeg picks when asked for that time.
    QColor ffmpeg_frame_centre(const std::string& file, double seconds) {
        // -ss before -i lets ffmpeg seek the input itself. One frame is then written to stdout as
        // packed rgb24, three bytes a pixel.
        const QByteArray rgb = run("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i",
                                              QString::fromStdString(file), "-frames:v", "1", "-f",
                                              "rawvideo", "-pix_fmt", "rgb24", "-"});
        // Byte offset of pixel (160, 90): (90 * 320 + 160) * 3 = 86880.
        const qsizetype at =
            (static_cast<qsizetype>(SIZE.height() / 2) * SIZE.width() + SIZE.width() / 2) * 3;
        // Too little output gives a default QColor instead of a read past the end of the buffer.
        if (rgb.size() < at + 3) return {};
        return QColor(static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                      static_cast<unsigned char>(rgb[at + 2]));
    }

    QTemporaryDir dir_;
    Project project_;
    RenderOptions options_;
};

TEST_F(RenderOutput, WritesH264AndAacOfTheTimelinesLength) {
    ASSERT_TRUE(test::make_tone_wav(path("narration.wav"), 3.0));
    project_.paths.audio = path("narration.wav");
    // The narration is 3 s, shorter than the 5 s timeline, yet both streams must last 5 s.
    const RenderReport report = render_project(project_, path("out.mp4"), options_);
    // 5.0 s at 10 fps.
    EXPECT_EQ(report.frames, 50);

    const nlohmann::json info = probe(path("out.mp4"));
    // ffprobe can report this container as a comma-joined list of names, so only the presence of
    // mp4 is checked.
    EXPECT_NE(info["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);
    EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 5.0, 1.0 / FPS);
    // Exactly one video and one audio stream; any stream that is not video is checked as AAC.
    ASSERT_EQ(info["streams"].size(), 2u);
    for (const auto& stream : info["streams"]) {
        EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), 5.0, 1.0 / FPS);
        if (stream["codec_type"] == "video") {
            EXPECT_EQ(stream["codec_name"], "h264");
            EXPECT_EQ(stream["width"], SIZE.width());
            EXPECT_EQ(stream["height"], SIZE.height());
            EXPECT_EQ(stream["pix_fmt"], "yuv420p");
        } else {
            EXPECT_EQ(stream["codec_name"], "aac");
        }
    }
    // The index is at the front, so playback can start while the file is arriving.
    const std::string head = test::read_file(path("out.mp4")).substr(0, 4096);
    // If moov is missing from the first 4096 bytes, find returns npos, which is never less, so the
    // check fails.
    EXPECT_LT(head.find("moov"), head.find("mdat"));
}

TEST_F(RenderOutput, EveryCutFallsOnItsFrame) {
    render_project(project_, path("out.mp4"), options_);
    av::VideoReader reader(path("out.mp4"));
    const QColor black(Qt::black);
    struct Look {
        double seconds;
        QColor centre;
    };
    // Each pair sits half a frame before and after a cut; 2.05 s falls on frame 21.
    for (const Look& look :
         {Look{0.05, Qt::red}, Look{0.95, Qt::red}, Look{1.05, Qt::green}, Look{2.05, Qt::green},
          Look{2.15, black}, Look{2.45, black}, Look{2.55, Qt::blue}, Look{3.45, Qt::blue},
          Look{3.55, Qt::yellow}, Look{4.45, Qt::yellow}}) {
        // The samples are frames 0 and 9 (red), 10 and 20 (green), 21 and 24 (the gap), 25 and 34
        // (the video's blue), and 35 and 44 (its yellow). The video's own colour change lands at
        // 3.5 s.
        const QImage frame = reader.frame_at(look.seconds);
        // Every pixel read below assumes the output size.
        ASSERT_EQ(frame.size(), SIZE);
        EXPECT_TRUE(near(frame.pixelColor(160, 90), look.centre))
            << look.seconds << " s: " << frame.pixelColor(160, 90).name().toStdString();
    }
    // The 4:3 picture stands on a blurred copy of itself; the missing one on black.
    const QImage fitted = reader.frame_at(1.5);
    EXPECT_FALSE(near(fitted.pixelColor(5, 90), black));
    EXPECT_FALSE(near(fitted.pixelColor(5, 90), Qt::green, 20));
    // 4.75 s falls in lost.png's half second; its corner must be black within 8.
    EXPECT_TRUE(near(reader.frame_at(4.75).pixelColor(2, 2), black, 8));
}

TEST_F(RenderOutput, FfmpegFindsEachClipsPictureInItsMiddle) {
    render_project(project_, path("out.mp4"), options_);
    for (const auto& [seconds, colour] :
         {std::pair{0.5, QColor(Qt::red)}, std::pair{1.5, QColor(Qt::green)},
          std::pair{3.0, QColor(Qt::blue)}, std::pair{4.0, QColor(Qt::yellow)}}) {
        EXPECT_TRUE(near(ffmpeg_frame_centre(path("out.mp4"), seconds), colour)) << seconds;
    }
}

TEST_F(RenderOutput, NarrationIsTheSoundTrackCutOrPaddedToTheVideo) {
    ASSERT_TRUE(test::make_tone_wav(path("narration.wav"), 3.0));
    project_.paths.audio = path("narration.wav");
    const RenderReport report = render_project(project_, path("out.mp4"), options_);
    // Narration exists here, so the missing lost.png is the only warning.
    EXPECT_EQ(report.warnings.size(), 1u);  // only the missing picture
    // Decoded as 16 kHz mono, so the sample count divided by 16000 gives seconds.
    const SampleBuffer sound = decode_pcm(path("out.mp4"), 16000, 1);
    EXPECT_NEAR(static_cast<double>(sound.size()) / 16000, 5.0, 1.0 / FPS);
    // Root mean square over [from, to) in seconds. Samples past the end of the buffer are skipped
    // but still count in the divisor.
    auto rms = [&](double from, double to) {
        double sum = 0;
        const auto a = static_cast<size_t>(from * 16000), b = static_cast<size_t>(to * 16000);
        for (size_t i = a; i < b && i < sound.size(); ++i) sum += sound[i] * sound[i];
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    // 0.05 to 2.9 s lies inside the 3 s tone, while 3.1 to 4.9 s is the padding after it.
    EXPECT_GT(rms(0.05, 2.9), 0.1);  // the tone from the first frame
    EXPECT_LT(rms(3.1, 4.9), 0.01);  // silence after the narration ends

    // Longer narration than pictures is cut at the video's end.
    ASSERT_TRUE(test::make_tone_wav(path("long.wav"), 8.0));
    project_.paths.audio = path("long.wav");
    render_project(project_, path("long.mp4"), options_);
    // An 8 s narration still yields 5 s of decoded sound.
    EXPECT_NEAR(decoded_seconds(path("long.mp4")), 5.0, 1.0 / FPS);
}

TEST_F(RenderOutput, WithoutNarrationTheSoundIsSilentAndWarnedAbout) {
    const RenderReport report = render_project(project_, path("out.mp4"), options_);
    // Two warnings in order: the missing picture first, then the missing narration.
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_NE(report.warnings[0].find("lost.png"), std::string::npos);
    EXPECT_NE(report.warnings[1].find("silent"), std::string::npos);
    const SampleBuffer sound = decode_pcm(path("out.mp4"), 16000, 1);
    EXPECT_NEAR(static_cast<double>(sound.size()) / 16000, 5.0, 1.0 / FPS);
    // A peak sample under 0.001 across the whole 5 s counts as silence.
    EXPECT_LT(*std::max_element(sound.begin(), sound.end()), 0.001f);
}

TEST_F(RenderOutput, CancelOrFailureLeavesTheChosenFileAsItWas) {
    test::write_file(path("out.mp4"), "an older video");
    RenderHooks hooks;
    // Cancelling at the first check throws RenderCancelled.
    hooks.cancelled = [] { return true; };
    EXPECT_THROW(render_project(project_, path("out.mp4"), options_, hooks), RenderCancelled);
    int frames_seen = 0;
    // This hook lets three checks pass and cancels on the fourth, part way through the render.
    hooks.cancelled = [&] { return ++frames_seen > 3; };
    EXPECT_THROW(render_project(project_, path("out.mp4"), options_, hooks), RenderCancelled);
    // Neither cancelled run changed the old file's bytes.
    EXPECT_EQ(test::read_file(path("out.mp4")), "an older video");

    // Settings or a timeline that cannot be rendered fail before any file is made.
    Project empty;
    // A default-built project is refused with RenderError.
    EXPECT_THROW(render_project(empty, path("out.mp4"), options_), RenderError);
    // An odd width, 321, is refused as well.
    options_.video.size = QSize(321, 180);
    EXPECT_THROW(render_project(project_, path("out.mp4"), options_), RenderError);
    EXPECT_EQ(test::read_file(path("out.mp4")), "an older video");

    // Only the four expected names may remain: no partial or temporary output beside the target.
    // lost.png and any narration were never written in this test.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path().toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip.mp4", "green.png", "out.mp4", "red.png"}));
}

TEST_F(RenderOutput, AnUnreadablePictureIsShownAsMissing) {
    // A file with a .png name but text content. The first clip, red.png from 0 to 1 s, now points
    // at it.
    test::write_file(path("broken.png"), "not a picture");
    project_.images["broken.png"] = path("broken.png");
    project_.timeline.clips[0].image = "broken.png";
    const RenderReport report = render_project(project_, path("out.mp4"), options_);
    ASSERT_FALSE(report.warnings.empty());
    // The last warning names it, and its second is drawn as the missing picture, black at the
    // corner.
    EXPECT_NE(report.warnings.back().find("broken.png"), std::string::npos);
    av::VideoReader reader(path("out.mp4"));
    EXPECT_TRUE(near(reader.frame_at(0.5).pixelColor(2, 2), Qt::black, 8));
}

}  // namespace
}  // namespace vf::render
