#pragma once
// Runs the whole build pipeline on its own thread: story, subtitles (read or
// transcribed), images, narration length, matching, pruning, rescue and the timeline.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/build_result.h"
#include "matching/scene_matcher.h"
#include "story/story_parser.h"
#include "subtitle/srt_parser.h"
#include "timeline/timeline_builder.h"
#include "utils/uncaught.h"

namespace vf {

// What the recognizer made of a narration: SubRip text and, for each of its blocks in
// order, where the narrator departed from the story (empty without a script).
struct Transcription {
    Transcription(std::string text = {}) : srt(std::move(text)) {}  // NOLINT: from plain SubRip
    std::string srt;
    std::vector<std::vector<NarrationDeparture>> departures;
};

// The configured services a build uses. A worker takes copies configured like the
// context's own, so a build that is still finishing after being abandoned never shares
// per-call state (warnings, skipped blocks, the split flag) with the next one.
struct BuildServices {
    double match_threshold = 70.0;
    double rescue_threshold = 65.0;
    bool refine_transitions = false;
    // Turns narration audio into SubRip text for builds without subtitles: audio path,
    // progress (percent), cancellation query, the story's text (empty without one).
    using Transcribe = std::function<Transcription(
        const std::string& audio, const std::function<void(int)>& progress,
        const std::function<bool()>& cancelled, const std::string& script)>;
    Transcribe transcribe = default_transcribe();

    // The local speech recognizer.
    static Transcribe default_transcribe();
};

class BuildWorker : public GuardedThread {
    Q_OBJECT
public:
    BuildWorker(BuildInputs inputs, BuildServices services, QObject* parent = nullptr);
    ~BuildWorker() override;

    void cancel() { cancelled_ = true; }
    bool is_cancelled() const { return cancelled_; }

    // The pipeline itself, on the calling thread; throws on failure and
    // MatchCancelled when cancelled. run() wraps it for the worker thread.
    BuildResult execute();

signals:
    void progressed(const QString& message, int percent);
    void finished_ok(const vf::BuildResult& result);
    void failed(const QString& message);

protected:
    void guarded_run() override;

private:
    BuildResult run_split_audio(const std::map<int, std::string>& audio_files);
    BuildResult run_normal();
    void report(const char* message, int percent, const std::string& suffix = "");
    std::map<std::string, std::string> scan_image_folder() const;
    void resolve_scene_images(std::vector<Scene>& scenes,
                              const std::map<std::string, std::string>& images,
                              std::vector<std::string>& warnings) const;
    double probe_audio() const;
    // Writes the SubRip file beside the audio; returns its path and the departures.
    std::pair<std::string, std::vector<std::vector<NarrationDeparture>>> transcribe(
        const std::string& audio, const std::string& script);

    BuildInputs inputs_;
    BuildServices services_;
    StoryParser story_parser_;
    SrtParser srt_parser_;
    SceneMatcher matcher_;
    TimelineBuilder builder_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vf
