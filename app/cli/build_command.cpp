// velnor-fenzo-cli build: the whole build pipeline without a window.

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "audio/media_backend.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "controllers/build_worker.h"
#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "shell/log_setup.h"
#include "storage/project_repository.h"
#include "utils/time_format.h"

namespace vf::cli {
namespace fs = std::filesystem;

namespace {

const char* BUILD_HELP =
    "Usage: velnor-fenzo-cli build --story FILE [--subtitles FILE] --images DIR\n"
    "                              [--audio FILE|DIR] --out PROJECT.json\n"
    "                              [--threshold N] [--refine-transitions]\n\n"
    "Builds a timeline from the inputs and writes the project file.\n\n"
    "  --story FILE           story script (may be left out when --audio is a folder of\n"
    "                         split narration files, one per scene)\n"
    "  --subtitles FILE       the narration's SubRip subtitles; without them the narration\n"
    "                         given by --audio is transcribed\n"
    "  --images DIR           folder of numbered scene images and videos\n"
    "  --audio FILE|DIR       narration audio, or a folder with one file per scene\n"
    "  --out PROJECT.json     project file to write (replaced atomically)\n"
    "  --threshold N          match threshold 0-100 (default: match_threshold of the settings)\n"
    "  --refine-transitions   move cuts inside blocks that straddle two scenes\n"
    "  --config-dir DIR       settings folder (default: ~/.velnor_fenzo)\n"
    "  --help                 show this help\n";

// Optional fields let a given option be told apart from an absent one.
struct BuildOptions {
    std::optional<std::string> story, subtitles, images, audio, out, config_dir;
    std::optional<double> threshold;
    bool refine = false;
};

// Parses the options; returns an error text, or empty on success.
std::string parse_options(const Args& args, BuildOptions& o, bool& help) {
    OptionReader reader;
    for (const char* name :
         {"story", "subtitles", "images", "audio", "out", "config-dir", "threshold"})
        reader.add_value(name);
    reader.add_flag("refine-transitions");
    // A parse error is returned before any value is read.
    if (std::string error = reader.parse(args); !error.empty()) return error;
    help = reader.help_asked();
    o.story = reader.value("story");
    o.subtitles = reader.value("subtitles");
    o.images = reader.value("images");
    o.audio = reader.value("audio");
    o.out = reader.value("out");
    o.config_dir = reader.value("config-dir");
    o.refine = reader.flag("refine-transitions");
    if (const auto text = reader.value("threshold")) {
        char* end = nullptr;
        // The number is rejected when nothing parses, characters trail it, or it falls outside
        // 0..100, so "50x" fails. NaN also fails, since every comparison with it is false.
        const double v = std::strtod(text->c_str(), &end);
        if (end == text->c_str() || *end || !(v >= 0.0 && v <= 100.0))
            return "--threshold takes a number from 0 to 100";
        o.threshold = v;
    }
    return "";
}

std::string absolute(const std::string& p) {
    // "a/../b.json" becomes the current folder's b.json.
    return fs::absolute(p).lexically_normal().string();
}

std::string departure_text(const NarrationDeparture& d) {
    // Any kind other than added_before or added_after reads as dropped. Said "very" before words
    // "good" gives "'very' added before 'good'".
    const std::string added = d.said.empty() ? "words added" : "'" + d.said + "' added";
    if (d.kind == "added_before") return added + " before '" + d.words + "'";
    if (d.kind == "added_after") return added + " after '" + d.words + "'";
    return "'" + d.words + "' dropped";
}

// Where a narration transcribed against the story departs from it, so its reader can
// record the slips again before publishing.
void print_departures(const std::vector<Subtitle>& subtitles) {
    size_t count = 0;
    for (const Subtitle& sub : subtitles) count += sub.departures.size();
    // The total is counted first, so nothing at all is printed when there are no departures.
    if (count == 0) return;
    std::cout << "  narration departures from the story: " << count << "\n";
    for (const Subtitle& sub : subtitles)
        for (const auto& d : sub.departures)
            std::cout << "    - " << format_time(sub.start) << " (subtitle " << sub.index + 1
                      << "): " << departure_text(d) << "\n";
}

void print_summary(const Project& project, const BuildResult& result, const std::string& out) {
    int matched = 0;
    // Manually set matches count as matched too.
    for (const auto& m : result.matches) matched += (m.matched || m.manual) ? 1 : 0;
    std::cout << "Project written: " << out << "\n"
              << "  scenes:          " << result.scenes.size() << "\n"
              << "  subtitle blocks: " << result.subtitles.size() << "\n"
              << "  matched blocks:  " << matched << "\n"
              << "  clips:           " << result.timeline.clips.size() << "\n"
              << "  duration:        " << format_time(result.timeline.duration) << "\n"
              << "  narration:       " << format_time(project.audio_duration) << "\n"
              << "  warnings:        " << result.warnings.size() << "\n";
    for (const auto& w : result.warnings) std::cout << "    - " << w << "\n";
    print_departures(result.subtitles);
}

int run_build(const Args& args) {
    BuildOptions o;
    bool help = false;
    const std::string error = parse_options(args, o, help);
    // finish_usage gives an exit code on a parse error or a help request; otherwise the command
    // goes on.
    if (auto code = finish_usage("build", error, help, BUILD_HELP)) return *code;
    std::vector<std::string> missing;
    if (!o.out) missing.push_back("--out");
    if (!o.images) missing.push_back("--images");
    // Every absent option is collected first, so one message names them all.
    if (!o.subtitles && !o.audio) missing.push_back("--subtitles or --audio");
    // The story may be omitted only when --audio is an existing folder whose scan finds more than
    // one audio file.
    if (!o.story &&
        !(o.audio && fs::is_directory(*o.audio) && scan_audios(absolute(*o.audio)).size() > 1))
        missing.push_back("--story");
    if (!missing.empty()) return report_missing("build", missing, BUILD_HELP);

    auto app = make_cli_app();
    std::unique_ptr<AppContext> context;
    try {
        // A settings folder that cannot be prepared ends the command with exit code 1 before any
        // work starts.
        context = o.config_dir ? AppContext::create_in(*o.config_dir) : AppContext::create();
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli build: cannot prepare the settings folder: " << e.what()
                  << "\n";
        return 1;
    }
    // Only warnings and above reach the console, so log lines do not interleave with the progress
    // display.
    set_console_log_level(spdlog::level::warn);

    Project project;
    if (o.story) project.paths.story = absolute(*o.story);
    if (o.subtitles) project.paths.subtitle = absolute(*o.subtitles);
    project.paths.images_dir = absolute(*o.images);
    if (o.audio) project.paths.audio = absolute(*o.audio);

    BuildServices services;
    // A --threshold value overrides the settings, while refinement is on when either the flag or
    // the settings ask for it.
    services.match_threshold = o.threshold.value_or(context->config().match_threshold);
    services.refine_transitions = o.refine || context->config().refine_transitions;
    // Absent story or subtitle paths are passed as empty strings.
    BuildWorker worker(
        BuildInputs{project.paths.story.value_or(""), project.paths.subtitle.value_or(""),
                    project.paths.images_dir, project.paths.audio},
        services);
    ProgressPrinter printer;
    std::optional<BuildResult> result;
    std::optional<std::string> failure;
    // With app as the context object, these lambdas run in the application's thread. Signals
    // emitted from the worker thread are queued there, so result and failure are only written on
    // this thread.
    QObject::connect(&worker, &BuildWorker::progressed, app.get(),
                     [&](const QString& m, int p) { printer.show(m, p); });
    QObject::connect(&worker, &BuildWorker::finished_ok, app.get(),
                     [&](const BuildResult& r) { result = r; });
    QObject::connect(&worker, &BuildWorker::failed, app.get(),
                     [&](const QString& m) { failure = m.toStdString(); });
    // Queued so that deliveries already posted, such as finished_ok, are handled before the event
    // loop quits.
    QObject::connect(&worker, &QThread::finished, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    worker.start();
    app->exec();
    printer.done();

    // A finish with neither a result nor a failure is reported as a cancelled build.
    if (failure || !result) {
        std::cerr << "Build failed: " << failure.value_or("the build was cancelled") << "\n";
        return 1;
    }
    // Paths the build reports for the subtitle and audio replace the ones given on the command
    // line.
    if (result->auto_subtitle_path) project.paths.subtitle = *result->auto_subtitle_path;
    if (result->auto_audio_path) project.paths.audio = *result->auto_audio_path;
    project.scenes = result->scenes;
    project.subtitles = result->subtitles;
    project.matches = result->matches;
    project.timeline = result->timeline;
    project.images = result->images;
    project.audio_duration = result->audio_duration;
    try {
        // The summary is printed only after the project file has been written; a save error exits
        // with 1.
        context->repository->save(project, *o.out);
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli build: " << e.what() << "\n";
        return 1;
    }
    print_summary(project, *result, *o.out);
    return 0;
}

}  // namespace

// The command name, its one-line description for the command list, and its handler.
Command build_command() {
    return {"build", "build a timeline project from story, subtitles or narration, and images",
            run_build};
}

}  // namespace vf::cli
