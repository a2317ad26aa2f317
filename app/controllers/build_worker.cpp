/*
 * Runs the build pipeline that turns a story, subtitles or narration, and an image folder into
 * scenes, subtitle blocks, matches and a timeline, and reports progress through signals.
 * guarded_run calls execute, which takes one of two paths. A narration input holding more than one
 * file goes to run_split_audio, which lays one clip per file end to end with full scores. Anything
 * else goes to run_normal, which parses, may transcribe, checks, matches, prunes, rescues and
 * builds the timeline. The parsers, matcher and builder are members, so their per-call state is
 * read right after each call.
 */
#include "controllers/build_worker.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "audio/audio_probe.h"
#include "audio/media_header_check.h"
#include "controllers/build_checks.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "speech/number_reading.h"
#include "speech/recognizer_lexicon.h"
#include "utils/log.h"
#include "utils/text.h"
#include "utils/time_format.h"
#include "utils/write_file.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

// Fetches the named logger on every call instead of holding it.
Logger log() {
    return get_logger("velnor-fenzo.build");
}

// Seconds given to a split narration file whose length reads as zero or cannot be measured, so it
// still takes a slot on the timeline.
constexpr double UNMEASURABLE_SPLIT_AUDIO_S = 3.0;
constexpr const char* NO_IMAGES_WARNING = "No images found — clips cannot be created.";

// Names the file and, when its header shows it, why it cannot be used.
std::string unreadable_split_warning(const std::string& path) {
    // Used when the header check passes; a MediaHeaderError thrown by check_media_header replaces
    // it with its own message.
    std::string reason = "it holds no audio that can be decoded";
    try {
        check_media_header(path);
    } catch (const MediaHeaderError& e) {
        reason = e.what();
    }
    // The cast to int makes the text read "3 s" rather than a fractional number.
    return "Narration file " + path + " cannot be read (" + reason + "); it is given " +
           std::to_string(static_cast<int>(UNMEASURABLE_SPLIT_AUDIO_S)) + " s.";
}

// A Turkish story and its subtitles may write one number differently: digits with
// their suffix on one side ("1952'de"), the words as read aloud on the other. Both are
// compared as read aloud.
void compare_numbers_as_read(std::vector<Scene>& scenes, std::vector<Subtitle>& subtitles) {
    // Scene words are lower-cased and split on spaces, with empty pieces dropped, before
    // guess_language sees them.
    std::vector<std::string> words;
    for (const Scene& scene : scenes)
        for (const QString& word :
             QString::fromStdString(scene.text).toLower().split(u' ', Qt::SkipEmptyParts))
            words.push_back(word.toStdString());
    // Only a story judged Turkish has its numbers rewritten; for other languages both normalized
    // fields stay as they are.
    if (guess_language(words) != ScriptLanguage::Turkish) return;
    for (Scene& scene : scenes)
        scene.normalized = normalize_text(turkish_numbers_read_aloud(scene.text));
    for (Subtitle& sub : subtitles)
        sub.normalized = normalize_text(turkish_numbers_read_aloud(sub.text));
}

}  // namespace

// Blocks are numbered from 1 in vector order, whatever each block's own index, and separated by a
// blank line; an empty vector gives an empty string.
std::string render_srt(const std::vector<Subtitle>& subtitles) {
    std::string out;
    for (size_t i = 0; i < subtitles.size(); ++i) {
        if (i) out += "\n";
        out += std::to_string(i + 1) + "\n" + format_srt_time(subtitles[i].start) + " --> " +
               format_srt_time(subtitles[i].end) + "\n" + subtitles[i].text + "\n";
    }
    return out;
}

// matcher_ and builder_ read services_, not the moved-from parameter; this works only because
// services_ is declared before them in the class.
BuildWorker::BuildWorker(BuildInputs inputs, BuildServices services, QObject* parent)
    : GuardedThread(parent),
      inputs_(std::move(inputs)),
      services_(std::move(services)),
      matcher_(services_.match_threshold, services_.rescue_threshold),
      builder_(services_.refine_transitions) {}

// Sets the flag and then waits, so destroying a running worker blocks until the pipeline reaches a
// cancellation check and returns.
BuildWorker::~BuildWorker() {
    cancel();
    wait();
}

// The message is translated; the suffix, such as "42%" or "3/10", is appended untranslated.
void BuildWorker::report(const char* message, int percent, const std::string& suffix) {
    emit progressed(QString::fromStdString(t(message) + suffix), percent);
}

// A cancelled build emits neither finished_ok nor failed; it is only logged. Exceptions not
// derived from std::exception get a fixed message.
void BuildWorker::guarded_run() {
    try {
        BuildResult result = execute();
        emit finished_ok(result);
    } catch (const MatchCancelled&) {
        log()->info("Build cancelled");
    } catch (const std::exception& e) {
        log()->error("Build failed: {}", e.what());
        emit failed(QString::fromStdString(e.what()));
    } catch (...) {
        log()->error("Build failed: unknown error");
        emit failed(QStringLiteral("Build failed"));
    }
}

// The split path needs an audio input from which scan_audios yields more than one file; one file
// or none falls through to run_normal.
BuildResult BuildWorker::execute() {
    if (inputs_.audio) {
        const auto audio_files = scan_audios(*inputs_.audio);
        if (audio_files.size() > 1) return run_split_audio(audio_files);
    }
    return run_normal();
}

std::map<std::string, std::string> BuildWorker::scan_image_folder() const {
    // No folder, or an empty folder path, gives an empty image map.
    if (!inputs_.images_dir || inputs_.images_dir->empty()) return {};
    return scan_images(*inputs_.images_dir);
}

BuildResult BuildWorker::run_split_audio(const std::map<int, std::string>& audio_files) {
    report("Processing split audio files...", 5);
    BuildResult result;
    result.split_narration = true;
    result.images = scan_image_folder();
    std::error_code ec;
    // The story is optional here and is parsed only when it names an existing regular file; ec
    // absorbs filesystem errors, which then count as no story.
    if (!inputs_.story.empty() && fs::is_regular_file(inputs_.story, ec)) {
        result.scenes =
            story_parser_.parse_file(inputs_.story, images_in_scene_order(result.images));
        for (const auto& w : story_parser_.warnings()) result.warnings.push_back(w);
        if (story_parser_.auto_split())
            result.auto_split_scenes = static_cast<int>(result.scenes.size());
    }
    if (result.images.empty()) result.warnings.push_back(NO_IMAGES_WARNING);

    // Looked up once per audio file: scanning the scene list or re-checking the image map
    // each time would make long stories quadratic.
    std::unordered_map<int, size_t> first_scene;
    // try_emplace keeps the first index when scene numbers repeat.
    for (size_t i = 0; i < result.scenes.size(); ++i)
        first_scene.try_emplace(result.scenes[i].number, i);
    const std::shared_ptr<ImageIndex> images =
        result.images.empty() ? nullptr : image_index(result.images);

    std::vector<std::string> ordered_paths;
    double position = 0.0;
    int k = 0;
    // The map is ordered by file number, and position accumulates: lengths of 4 s, unreadable and
    // 2.5 s give clips 0–4, 4–7 and 7–9.5 s.
    for (const auto& [number, path] : audio_files) {
        double length = get_audio_duration(path).value_or(0.0);
        // Written as a negation so NaN also takes the fallback length.
        if (!(length > 0.0)) {
            length = UNMEASURABLE_SPLIT_AUDIO_S;
            result.warnings.push_back(unreadable_split_warning(path));
        }
        const double start = position;
        const double end = position + length;
        position = end;
        ordered_paths.push_back(path);

        const auto found = first_scene.find(number);
        Scene* scene = found == first_scene.end() ? nullptr : &result.scenes[found->second];
        // The scene's own image name is tried first, then the file number as text.
        const std::string lookup =
            scene && !scene->image.empty() ? scene->image : std::to_string(number);
        std::string image;
        // An index hit gives the found file's name; failing that, the scene's declared name is
        // kept; otherwise "<number>.jpg" is used.
        if (auto resolved = images ? images->resolve(lookup) : std::nullopt)
            image = fs::path(*resolved).filename().string();
        else if (scene && !scene->image.empty())
            image = scene->image;
        else
            image = std::to_string(number) + ".jpg";

        // A number with no scene in the story gets a new scene with the generated text and is
        // appended to result.scenes.
        const std::string text = scene ? scene->text : "Sahne " + std::to_string(number);
        if (!scene) {
            first_scene.emplace(number, result.scenes.size());
            result.scenes.push_back(Scene{number, text, image, normalize_text(text)});
        } else {
            scene->image = image;
        }
        Clip clip;
        clip.scene = number;
        clip.image = image;
        clip.start = start;
        clip.end = end;
        clip.subtitle = text;
        // Each clip is paired with its scene by file number rather than by text, so scores are
        // fixed at 100 and every match counts as matched.
        clip.score = 100.0;
        result.timeline.clips.push_back(clip);
        // k counts files, so subtitle index and subtitle_index agree.
        result.subtitles.push_back(Subtitle{k, start, end, text, normalize_text(text)});
        MatchResult match;
        match.subtitle_index = k;
        match.scene_number = number;
        match.score = 100.0;
        match.image = image;
        match.matched = true;
        result.matches.push_back(match);
        ++k;
    }

    // audio_files has more than one entry here, so front() exists; the merged audio and generated
    // subtitles go beside the first file.
    const fs::path folder = fs::path(ordered_paths.front()).parent_path();
    const fs::path merged = folder / "narration_combined.wav";
    // A failed merge only adds a warning and leaves auto_audio_path unset.
    if (merge_audio_files(ordered_paths, merged.string())) {
        result.auto_audio_path = merged.string();
        log()->info("Merged {} split audio files into: {}", ordered_paths.size(), merged.string());
    } else {
        result.warnings.push_back("The split narration files were not joined into " +
                                  merged.string() + ": one of them cannot be decoded.");
    }
    // Subtitles are written only when the user supplied none.
    if (inputs_.subtitle.empty()) {
        const fs::path srt = folder / "split_subtitles_auto.srt";
        write_file_atomically(srt, render_srt(result.subtitles));
        result.auto_subtitle_path = srt.string();
    }
    // The duration is the summed file lengths, including 3 s for each unreadable file.
    result.timeline.duration = position;
    result.audio_duration = position;
    report("Done", 100);
    return result;
}

void BuildWorker::resolve_scene_images(std::vector<Scene>& scenes,
                                       const std::map<std::string, std::string>& images,
                                       std::vector<std::string>& warnings) const {
    // The index is built once; with no images it stays null and every lookup finds nothing.
    const std::shared_ptr<ImageIndex> index = images.empty() ? nullptr : image_index(images);
    for (auto& scene : scenes) {
        // Scenes without an image name are looked up by number; only a named image that fails to
        // resolve gives a warning, and an unnamed scene that fails stays empty.
        const std::string lookup = scene.image.empty() ? std::to_string(scene.number) : scene.image;
        if (auto resolved = index ? index->resolve(lookup) : std::nullopt) {
            scene.image = fs::path(*resolved).filename().string();
        } else if (!scene.image.empty()) {
            warnings.push_back("Missing image: " + scene.image + " (Scene " +
                               std::to_string(scene.number) + ")");
        }
    }
}

// The narration's length. A narration that holds no audio is refused: a timeline built
// against 0:00 of sound looks fine until the export comes out silent.
double BuildWorker::probe_audio() const {
    const std::string& audio = *inputs_.audio;
    // single_narration_file picks one file from the audio input; when it finds none the build
    // stops.
    const std::optional<std::string> file = single_narration_file(audio);
    if (!file) throw std::runtime_error("No narration audio file found in " + audio);
    const double length = get_audio_duration(*file).value_or(0.0);
    // The negated test rejects zero, negative and NaN lengths alike.
    if (!(length > 0.0))
        throw std::runtime_error("The narration audio " + *file +
                                 " holds no audio or cannot be read.");
    return length;
}

std::pair<std::string, std::vector<std::vector<NarrationDeparture>>> BuildWorker::transcribe(
    const std::string& audio_input, const std::string& script) {
    report("Transcribing audio...", 3);
    // Fails before any file lookup when no recognizer is configured.
    if (!services_.transcribe)
        throw std::runtime_error("No speech recognizer is available for transcription.");
    const std::optional<std::string> file = single_narration_file(audio_input);
    if (!file) throw std::runtime_error("No narration audio file found in " + audio_input);
    const std::string& audio = *file;
    Transcription transcription = services_.transcribe(
        audio,
        [this](int p) {
            // Maps the recognizer's 0–100 onto 3–8 overall: p = 50 gives 3 + 2 = 5, since 2.5 is
            // truncated.
            report("Transcribing audio...", 3 + static_cast<int>(p * 0.05),
                   " " + std::to_string(p) + "%");
        },
        [this] { return is_cancelled(); }, script);
    // A cancelled recognition throws before anything is written.
    if (is_cancelled()) throw MatchCancelled();
    const fs::path audio_path(audio);
    // For example narration/voice.wav gives narration/voice_auto.srt, replacing any earlier file
    // of that name.
    const fs::path target = audio_path.parent_path() / (audio_path.stem().string() + "_auto.srt");
    write_file_atomically(target, transcription.srt);
    log()->info("Auto-transcribed subtitles saved to: {}", target.string());
    return {target.string(), std::move(transcription.departures)};
}

BuildResult BuildWorker::run_normal() {
    BuildResult result;
    report("Parsing story...", 2);
    result.images = scan_image_folder();
    const std::vector<std::string> image_order = images_in_scene_order(result.images);
    result.scenes = story_parser_.parse_file(inputs_.story, image_order);
    std::vector<std::string> story_warnings = story_parser_.warnings();
    const bool auto_split = story_parser_.auto_split();
    // An auto-split story gets its scene text from the subtitles later, so its check waits until
    // after the split.
    if (!auto_split) require_scene_text(result.scenes);
    log()->info("Parsed {} scenes", result.scenes.size());

    std::string subtitle_path = inputs_.subtitle;
    std::vector<std::vector<NarrationDeparture>> departures;
    if (subtitle_path.empty()) {
        if (!inputs_.audio || inputs_.audio->empty())
            throw std::runtime_error(
                "Subtitle file is missing and no audio file is provided for auto-transcription.");
        // The scenes' own words guide the recognizer.
        std::string script;
        for (const Scene& scene : result.scenes) script += scene.text + "\n";
        auto [path, found] = transcribe(*inputs_.audio, script);
        subtitle_path = path;
        departures = std::move(found);
        result.auto_subtitle_path = subtitle_path;
    }

    report("Parsing subtitles...", 8);
    result.subtitles = srt_parser_.parse_file(subtitle_path);
    log()->info("Parsed {} subtitle blocks", result.subtitles.size());
    // Blocks are numbered in file order, as the transcriber wrote them. Departures reach
    // the "Needs review" queue, the explanation pane and the command line's summary.
    for (Subtitle& sub : result.subtitles)
        if (sub.index >= 0 && static_cast<size_t>(sub.index) < departures.size())
            sub.departures = departures[static_cast<size_t>(sub.index)];
    if (!srt_parser_.skipped_blocks.empty()) {
        result.warnings.push_back(std::to_string(srt_parser_.skipped_blocks.size()) +
                                  " subtitle block(s) skipped (bad timestamp), e.g. '" +
                                  srt_parser_.skipped_blocks.front() + "'");
    }
    if (auto swapped = swapped_blocks_warning(srt_parser_.swapped_blocks))
        result.warnings.push_back(*swapped);
    // Auto-split scenes are rebuilt from subtitle texts against the image order, but only when
    // images exist; the split's warnings replace the story's.
    if (auto_split && !result.images.empty()) {
        std::vector<std::string> texts;
        for (const auto& s : result.subtitles) texts.push_back(s.text);
        result.scenes = story_parser_.split_subtitles(texts, image_order);
        story_warnings = story_parser_.warnings();
    }
    // Story warnings go before the subtitle warnings already collected.
    result.warnings.insert(result.warnings.begin(), story_warnings.begin(), story_warnings.end());
    if (auto_split) result.auto_split_scenes = static_cast<int>(result.scenes.size());
    require_subtitle_text(result.subtitles);
    if (auto_split) require_scene_text(result.scenes);
    // Runs after the scene list is final, so split scenes are rewritten too.
    compare_numbers_as_read(result.scenes, result.subtitles);

    report("Scanning images...", 12);
    log()->info("Found {} images", result.images.size());
    if (result.images.empty()) result.warnings.push_back(NO_IMAGES_WARNING);
    resolve_scene_images(result.scenes, result.images, result.warnings);
    for (std::string& warning : image_size_warnings(result.images))
        result.warnings.push_back(std::move(warning));

    // Without narration, audio_duration stays 0 and no length warning is made.
    if (inputs_.audio && !inputs_.audio->empty()) {
        report("Probing audio...", 15);
        result.audio_duration = probe_audio();
        if (auto gap = narration_length_warning(result.audio_duration, result.subtitles))
            result.warnings.push_back(*gap);
    }

    result.matches = matcher_.match(
        result.subtitles, result.scenes,
        [this](size_t done, size_t total) {
            // Guards against dividing by zero; 30 of 60 done gives 15 + 40 = 55.
            const size_t n = std::max<size_t>(total, 1);
            report("Matching subtitles...", 15 + static_cast<int>(80 * done / n),
                   " " + std::to_string(done) + "/" + std::to_string(total));
        },
        [this] { return is_cancelled(); });
    // Out-of-order matches are pruned before the rescue pass sees the matches.
    if (int pruned = matcher_.prune_nonmonotonic(result.subtitles, result.matches); pruned > 0)
        log()->info("Pruned {} out-of-order match(es)", pruned);

    report("Rescuing split scenes...", 96);
    if (int rescued = matcher_.rescue(result.subtitles, result.scenes, result.matches); rescued > 0)
        log()->info("Rescued {} scene(s) split across subtitle blocks", rescued);

    report("Building timeline...", 97);
    // The builder gets audio_duration, which is 0 when there is no narration.
    result.timeline = builder_.build(result.subtitles, result.matches, result.images,
                                     result.audio_duration, result.scenes);
    log()->info("Timeline built: {} clips, {:.2f} s", result.timeline.clips.size(),
                result.timeline.duration);
    report("Done", 100);
    return result;
}

}  // namespace vf
