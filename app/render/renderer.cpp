/*
 * Checks the video settings, plans the timeline and drives an Mp4Writer through it. TimelineRender
 * first feeds the whole sound track, with the narration cut or padded with silence to the video's
 * length. It then walks the planned clips in order, fills gaps with black, and shows each still,
 * video or placeholder for its frames. step() reports progress and throws RenderCancelled.
 * render_project writes to a hidden, randomly named file beside the output and renames it onto the
 * output only after finish succeeds, removing it on any failure.
 */
#include "render/renderer.h"

#include <fmt/format.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>

#include "audio/media_decoder.h"
#include "audio/video_reader.h"
#include "images/image_reading.h"
#include "render/render_plan.h"
#include "render/subtitle_burn.h"

namespace vf::render {
namespace fs = std::filesystem;

// The checks run in order and the first one that fails is returned, so a size problem hides any
// frame rate or CRF problem; an empty string means every check passed.
std::string settings_problem(const VideoSettings& video) {
    const int w = video.size.width();
    const int h = video.size.height();
    if (w < MIN_SIDE || h < MIN_SIDE || w > MAX_WIDTH || h > MAX_HEIGHT)
        return fmt::format("the size must be from {0}x{0} to {1}x{2}", MIN_SIDE, MAX_WIDTH,
                           MAX_HEIGHT);
    // 1921x1080, for example, passes the size range but fails here.
    if (w % 2 || h % 2) return "the width and height must be even";
    if (video.fps < 1 || video.fps > 120) return "the frame rate must be from 1 to 120";
    if (video.crf < MIN_CRF || video.crf > MAX_CRF)
        return fmt::format("the quality (CRF) must be from {} to {}", MIN_CRF, MAX_CRF);
    return "";
}

namespace {

// Progress and cancellation are looked at after at most this many frames.
constexpr std::int64_t FRAMES_PER_STEP = 15;
// Silence goes to the writer in pieces of this many stereo frames (a tenth of a second at
// AUDIO_RATE), so the zero buffer stays small however long the gap is.
constexpr size_t SILENCE_CHUNK_SAMPLES = 4800;

// A video frame of the frame's own shape needs neither bars nor cutting, whatever the
// fit: it is scaled once, straight into the encoder's format. Only for BT.709 colours
// (stated, or assumed as players do for HD), as no colour conversion happens on the way.
bool scales_straight_to(const AVFrame& decoded, QSize frame) {
    // Unspecified colours count as BT.709 only from 720 rows up: a 1280x720 frame qualifies, a
    // 640x480 one does not.
    const bool bt709 = decoded.colorspace == AVCOL_SPC_BT709 ||
                       (decoded.colorspace == AVCOL_SPC_UNSPECIFIED && decoded.height >= 720);
    if (!bt709) return false;
    double shown_width = decoded.width;
    // Non-square pixels change the shown width: 1440x1080 with a 4:3 sample aspect shows as 1920
    // wide, so it fits a 1920x1080 frame exactly.
    if (decoded.sample_aspect_ratio.num > 0 && decoded.sample_aspect_ratio.den > 0)
        shown_width *= av_q2d(decoded.sample_aspect_ratio);
    const QSizeF fitted =
        QSizeF(shown_width, decoded.height).scaled(QSizeF(frame), Qt::KeepAspectRatio);
    // Within a pixel on both sides means the aspect-kept fit fills the frame, so the frame needs
    // no bars and no cropping.
    return std::abs(fitted.width() - frame.width()) < 1.0 &&
           std::abs(fitted.height() - frame.height()) < 1.0;
}

class TimelineRender {
public:
    TimelineRender(Mp4Writer& writer, const RenderPlan& plan, const RenderOptions& options,
                   const RenderHooks& hooks, std::vector<std::string>& warnings,
                   std::optional<SubtitleBurner> subtitles)
        : writer_(writer),
          plan_(plan),
          options_(options),
          hooks_(hooks),
          warnings_(warnings),
          subtitles_(std::move(subtitles)) {}

    void add_sound(const std::optional<std::string>& narration);
    void add_pictures();

private:
    void add_silence(std::int64_t samples);
    void show(const QImage& picture, std::int64_t frames);
    void show_one(const QImage& picture);
    void show_still(const PlannedClip& clip, std::size_t position);
    void show_moving_still(const QImage& image, const PlannedClip& clip, std::size_t position);
    void show_video(const PlannedClip& clip);
    void show_missing(const PlannedClip& clip, std::int64_t frames);
    void step();
    QSize frame_size() const { return options_.video.size; }

    Mp4Writer& writer_;
    const RenderPlan& plan_;
    const RenderOptions& options_;
    const RenderHooks& hooks_;
    std::vector<std::string>& warnings_;
    std::optional<SubtitleBurner> subtitles_;
};

void TimelineRender::step() {
    // Cancellation is checked before progress, so a cancelled render reports no further progress.
    if (hooks_.cancelled && hooks_.cancelled()) throw RenderCancelled();
    if (hooks_.progress) hooks_.progress(writer_.frames_written(), plan_.total_frames);
}

// The narration is laid from the first frame and cut (or padded with silence) to the
// video's length, so both tracks end together.
// Without narration the track is silent rather than absent: players and sites expect one.
void TimelineRender::add_sound(const std::optional<std::string>& narration) {
    // For example, 90 frames at 30 fps want 90 * 48000 / 30 = 144000 samples per channel; integer
    // division truncates any fraction.
    const std::int64_t wanted = plan_.total_frames * AUDIO_RATE / options_.video.fps;
    std::int64_t given = 0;
    if (narration) try {
            decode_pcm(
                *narration, AUDIO_RATE, AUDIO_CHANNELS,
                [&](const SampleBuffer& chunk) {
                    // Each chunk is cut to the remaining need, so a narration longer than the
                    // video adds nothing past wanted; the second callback returns true once enough
                    // is given or the render is cancelled.
                    const auto frames = std::min<std::int64_t>(
                        static_cast<std::int64_t>(chunk.size() / AUDIO_CHANNELS), wanted - given);
                    writer_.add_audio(std::span<const float>(
                        chunk.data(), static_cast<size_t>(frames) * AUDIO_CHANNELS));
                    given += frames;
                },
                [&] { return given >= wanted || (hooks_.cancelled && hooks_.cancelled()); });
        } catch (const DecodeError& e) {
            // A decode failure keeps the samples already given and only warns; the rest is filled
            // with silence below.
            warnings_.push_back(fmt::format("{}; the sound is silent from {:.2f} s on", e.what(),
                                            static_cast<double>(given) / AUDIO_RATE));
        }
    // A cancellation seen during decoding becomes RenderCancelled here, before any silence is
    // added.
    if (hooks_.cancelled && hooks_.cancelled()) throw RenderCancelled();
    // Pads a short or failed narration, or fills the whole track when there is none; the count is
    // zero when the narration covered everything.
    add_silence(wanted - given);
}

void TimelineRender::add_silence(std::int64_t samples) {
    const std::vector<float> silence(SILENCE_CHUNK_SAMPLES * AUDIO_CHANNELS, 0.0f);
    while (samples > 0) {
        const auto count = std::min<std::int64_t>(samples, SILENCE_CHUNK_SAMPLES);
        writer_.add_audio(
            std::span<const float>(silence.data(), static_cast<size_t>(count) * AUDIO_CHANNELS));
        samples -= count;
    }
}

void TimelineRender::add_pictures() {
    // The writer takes sound only before the first picture, so the audio is ended before any frame
    // is shown.
    writer_.end_audio();
    const QImage black = black_frame(frame_size());
    for (std::size_t position = 0; position < plan_.clips.size(); ++position) {
        const PlannedClip& clip = plan_.clips[position];
        // Fills the gap before the clip with black; a count of zero or less shows nothing, because
        // show's loop ends at once.
        show(black, clip.first_frame - writer_.frames_written());
        switch (clip.kind) {
            case SourceKind::Still:
                show_still(clip, position);
                break;
            case SourceKind::Video:
                show_video(clip);
                break;
            case SourceKind::Missing:
                show_missing(clip, clip.end_frame - clip.first_frame);
                break;
        }
    }
    // Black fills out to total_frames after the last clip, and a final step reports the finished
    // count.
    show(black, plan_.total_frames - writer_.frames_written());
    step();
}

// A picture that does not move is converted and encoded once for all its frames, or
// once for each stretch between changes of the subtitle over it.
void TimelineRender::show(const QImage& picture, std::int64_t frames) {
    // Each pass encodes one picture for the stretch up to the next subtitle change or the end; 100
    // frames with a change 40 frames in become two encodes, of 40 and 60 frames.
    const std::int64_t end = writer_.frames_written() + frames;
    while (writer_.frames_written() < end) {
        const std::int64_t now = writer_.frames_written();
        const std::int64_t until = subtitles_ ? std::min(end, subtitles_->next_change(now)) : end;
        writer_.prepare_picture(subtitles_ ? subtitles_->over(picture, now) : picture);
        writer_.show_prepared(until - now);
        step();
    }
}

void TimelineRender::show_one(const QImage& picture) {
    const std::int64_t now = writer_.frames_written();
    writer_.prepare_picture(subtitles_ ? subtitles_->over(picture, now) : picture);
    writer_.show_prepared(1);
    // Progress and cancellation are checked only on every FRAMES_PER_STEP-th output frame, counted
    // from the writer's frame number.
    if ((now + 1) % FRAMES_PER_STEP == 0) step();
}

void TimelineRender::show_still(const PlannedClip& clip, std::size_t position) {
    const QImage image = read_image(clip.path, 0, 0);
    // An unreadable picture falls back to the placeholder for the whole clip, with a warning.
    if (image.isNull()) {
        warnings_.push_back(
            fmt::format("Cannot read the picture '{}': a placeholder is shown "
                        "instead",
                        clip.path));
        show_missing(clip, clip.end_frame - clip.first_frame);
        return;
    }
    if (options_.motion == Motion::Gentle)
        show_moving_still(image, clip, position);
    else
        show(compose_frame(image, frame_size(), options_.fit), clip.end_frame - clip.first_frame);
}

// The still is fitted once to a picture larger than the frame; every frame is then one
// smooth scaling of the moving view inside it.
void TimelineRender::show_moving_still(const QImage& image, const PlannedClip& clip,
                                       std::size_t position) {
    const QImage canvas = compose_frame(image, motion_canvas_size(frame_size()), options_.fit);
    // The clip's position and name go into gentle_motion, so the motion path depends on them.
    const MotionPath path = gentle_motion(canvas.size(), frame_size(), position, clip.name);
    const std::int64_t frames = clip.end_frame - clip.first_frame;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        // Progress runs from 0 at the first frame to 1 at the last, giving 0, 0.5 and 1 for three
        // frames; a single-frame clip uses 0.
        const double progress =
            frames > 1 ? static_cast<double>(frame) / static_cast<double>(frames - 1) : 0.0;
        show_one(frame_from_view(canvas, path.view_at(progress), frame_size()));
    }
}

// A video plays from its first frame at the clip's start; a clip longer than the video
// holds its last frame.
void TimelineRender::show_video(const PlannedClip& clip) {
    const int fps = options_.video.fps;
    // Fitting only ever needs the frame's size; filling may need more of one side.
    const QSize box = options_.fit == FitMode::Blur ? frame_size() : QSize();
    try {
        av::VideoReader reader(clip.path);
        for (std::int64_t frame = clip.first_frame; frame < clip.end_frame; ++frame) {
            // The time inside the video is the frame's time minus the clip's start, clamped at 0:
            // at 30 fps, frame 95 of a clip starting at 3.0 s reads 95/30 - 3.0 ≈ 0.167 s.
            const double seconds =
                std::max(0.0, static_cast<double>(frame) / fps - clip.start_seconds);
            const AVFrame& decoded = reader.decoded_frame_at(seconds);
            // The direct path is taken only without subtitles, because burned subtitles are drawn
            // over a QImage in show_one.
            if (!subtitles_ && scales_straight_to(decoded, frame_size())) {
                writer_.prepare_decoded(decoded);
                writer_.show_prepared(1);
                // This cadence counts timeline frames, which match the writer's count because each
                // clip starts at the writer's current frame.
                if ((frame + 1) % FRAMES_PER_STEP == 0) step();
            } else {
                show_one(compose_frame(reader.frame_at(seconds, box), frame_size(), options_.fit));
            }
        }
    } catch (const av::MediaError& e) {
        warnings_.push_back(
            fmt::format("Cannot play the video '{}' ({}): a placeholder is shown "
                        "instead",
                        clip.path, e.what()));
        // The placeholder covers only what remains of the clip from the writer's current frame, so
        // frames already taken from the video stay.
        show_missing(clip, clip.end_frame - writer_.frames_written());
    }
}

void TimelineRender::show_missing(const PlannedClip& clip, std::int64_t frames) {
    show(missing_picture_frame(frame_size(), QString::fromStdString(clip.name)), frames);
}

fs::path partial_path_beside(const fs::path& output) {
    std::random_device random;
    // Eight random hex digits keep concurrent renders to the same folder apart, and the hidden
    // file sits beside the output so the final rename stays on one filesystem.
    const auto tag = fmt::format("{:08x}", random());
    return output.parent_path() / ("." + output.filename().string() + "." + tag + ".part");
}

}  // namespace

RenderReport render_project(const Project& project, const std::string& output_path,
                            const RenderOptions& options, const RenderHooks& hooks) {
    if (const std::string problem = settings_problem(options.video); !problem.empty())
        throw RenderError(problem);
    // The settings are checked first, so plan_render's own frame rate check does not throw here.
    const RenderPlan plan = plan_render(project, options.video.fps);
    if (plan.clips.empty() || plan.total_frames <= 0)
        throw RenderError("the timeline has no clips to render");
    RenderReport report;
    report.warnings = plan.warnings;

    const fs::path output = fs::absolute(output_path);
    const fs::path partial = partial_path_beside(output);
    try {
        // The sound track is always opened, because add_sound supplies silence when there is no
        // narration.
        Mp4Writer writer(partial.string(), options.video, true);
        std::optional<SubtitleBurner> subtitles;
        if (options.burn_subtitles)
            subtitles.emplace(project.subtitles, options.video.fps, options.video.size);
        TimelineRender render(writer, plan, options, hooks, report.warnings, std::move(subtitles));
        render.add_sound(plan.narration);
        render.add_pictures();
        // finish runs only after every picture, and it completes the partial file before the
        // rename below.
        writer.finish();
        report.frames = writer.frames_written();
    } catch (const av::MediaError& e) {
        // Media errors are removed and rethrown as RenderError; every other exception, including
        // RenderCancelled, is rethrown unchanged after the same removal.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw RenderError(e.what());
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
    std::error_code error;
    // If the rename fails, the partial file is removed and the output keeps what it had before.
    fs::rename(partial, output, error);
    if (error) {
        fs::remove(partial, error);
        throw RenderError("cannot write " + output.string() + ": " + error.message());
    }
    // The length comes from the frames actually written: 450 frames at 30 fps give 15.0 s.
    report.seconds = static_cast<double>(report.frames) / options.video.fps;
    return report;
}

}  // namespace vf::render
