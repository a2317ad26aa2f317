// velnor-fenzo-cli export: a saved project into a new CapCut draft cloned from a template.

#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "audio/media_backend.h"
#include "capcut/debug_reporter.h"
#include "capcut/export_worker.h"
#include "capcut/exporter.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "shell/log_setup.h"
#include "storage/project_repository.h"

namespace vf::cli {
namespace fs = std::filesystem;

namespace {

// This text is printed for --help and also after every usage error.
const char* EXPORT_HELP =
    "Usage: velnor-fenzo-cli export --project PROJECT.json --template DIR --out-dir PARENT\n"
    "                               [--name NAME] [--music-volume PERCENT] [--no-loop-music]\n"
    "                               [--template-audio music|all|none] [--captions]\n"
    "                               [--no-backup] [--debug-report FILE]\n\n"
    "Exports the project's timeline into a new CapCut draft: the template folder is copied\n"
    "byte for byte into PARENT/NAME and only its clips, media and references are rewritten.\n"
    "An existing folder is never overwritten (NAME_2, NAME_3, ... are used instead).\n\n"
    "  --project PROJECT.json  the project file to export\n"
    "  --template DIR          CapCut draft folder used as template (only read)\n"
    "  --out-dir PARENT        folder in which the export folder is created\n"
    "  --name NAME             name of the export folder (default: the project's name)\n"
    "  --music-volume PERCENT  level of the template's music under the narration, 0-400\n"
    "                          (default: capcut_music_volume_percent of the settings; 100\n"
    "                          keeps the template's level)\n"
    "  --no-loop-music         do not repeat the template's music to the end\n"
    "  --template-audio WHICH  which template audio tracks repeat to the end: music (tracks\n"
    "                          covering at least half of the template, default), all, or\n"
    "                          none; the others play once and are cut at the end\n"
    "  --captions              put the project's subtitles into the draft as captions,\n"
    "                          styled like the template's first caption\n"
    "  --no-backup             do not zip the template into the settings' template_backups\n"
    "  --debug-report FILE     also write an HTML debug report of the export to FILE\n"
    "  --config-dir DIR        settings folder (default: ~/.velnor_fenzo)\n"
    "  --help                  show this help\n";

// Optional fields stay empty when not given, so their defaults can come later from the project or
// the settings. loop_music and backup start true and are cleared only by their --no- flags.
struct CliOptions {
    std::optional<std::string> project, template_dir, out_dir, name, debug_report, config_dir;
    std::optional<double> music_percent;
    bool loop_music = true;
    bool backup = true;
    TemplateAudio template_audio = TemplateAudio::Music;
    bool captions = false;
};

// strtod must consume the whole text: "50" is accepted, while "50%" stops at '%' and "" consumes
// nothing. The negated range test also rejects NaN, because every comparison with NaN is false.
std::string parse_percent(const std::string& text, CliOptions& o) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end || !(value >= 0.0 && value <= 400.0))
        return "--music-volume takes a number from 0 to 400";
    o.music_percent = value;
    return "";
}

// Parses the options; returns an error text, or empty on success.
std::string parse_options(const Args& args, CliOptions& o, bool& help) {
    OptionReader reader;
    // Each name is read back by the same string below, so a spelling here must match the value()
    // call that reads it.
    for (const char* name : {"project", "template", "out-dir", "name", "debug-report", "config-dir",
                             "template-audio", "music-volume"})
        reader.add_value(name);
    for (const char* name : {"no-loop-music", "no-backup", "captions"}) reader.add_flag(name);
    // A parse error returns before any field of o is set, and the caller stops on the error
    // anyway.
    if (std::string error = reader.parse(args); !error.empty()) return error;
    help = reader.help_asked();
    o.project = reader.value("project");
    o.template_dir = reader.value("template");
    o.out_dir = reader.value("out-dir");
    o.name = reader.value("name");
    o.debug_report = reader.value("debug-report");
    o.config_dir = reader.value("config-dir");
    o.loop_music = !reader.flag("no-loop-music");
    o.backup = !reader.flag("no-backup");
    o.captions = reader.flag("captions");
    // The value is checked here, and a bad one ends parsing with the error text.
    if (const auto text = reader.value("template-audio")) {
        const auto which = parse_template_audio(*text);
        if (!which) return "--template-audio takes music, all or none";
        o.template_audio = *which;
    }
    // --music-volume is checked last, so its result becomes the result of the whole function.
    if (const auto text = reader.value("music-volume")) return parse_percent(*text, o);
    return "";
}

// The report and its issues are printed whether or not the export succeeded, and a backup path is
// shown even after a failure.
void print_result(const ExportResult& result) {
    std::cout << result.report.summary() << "\n";
    for (const auto& issue : result.report.issues) std::cout << "  " << issue.text() << "\n";
    if (!result.backup_path.empty()) std::cout << "Template backup: " << result.backup_path << "\n";
    if (result.success)
        std::cout << "Export written: " << result.output_dir << "\n";
    else
        std::cout << "Export failed; nothing was written to the output folder.\n";
}

int run_export(const Args& args) {
    CliOptions o;
    bool help = false;
    const std::string error = parse_options(args, o, help);
    // A usage error or --help ends the command here, before anything is loaded or created.
    if (auto code = finish_usage("export", error, help, EXPORT_HELP)) return *code;
    std::vector<std::string> missing;
    if (!o.project) missing.push_back("--project");
    if (!o.template_dir) missing.push_back("--template");
    if (!o.out_dir) missing.push_back("--out-dir");
    if (!missing.empty()) return report_missing("export", missing, EXPORT_HELP);
    // Without --name, the project's display name is used. It is checked before the Qt application
    // exists, so a bad name fails fast with code 2.
    const std::string name = o.name.value_or(project_display_name(*o.project));
    if (const auto problem = export_name_problem(name)) {
        std::cerr << "velnor-fenzo-cli export: --name: " << *problem << "\n";
        return 2;
    }

    // Created before the worker, whose signals are delivered through this application's event loop
    // below.
    auto app = make_cli_app();
    std::unique_ptr<AppContext> context;
    try {
        context = o.config_dir ? AppContext::create_in(*o.config_dir) : AppContext::create();
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli export: cannot prepare the settings folder: " << e.what()
                  << "\n";
        return 1;
    }
    // Only warnings and worse reach the console, leaving the terminal to the progress bar and the
    // result lines.
    set_console_log_level(spdlog::level::warn);

    Project project;
    try {
        project = context->repository->load(*o.project);
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli export: " << e.what() << "\n";
        return 1;
    }

    ExportOptions options;
    // Both paths are made absolute against the current directory and normalised, so for example
    // a/./b/../c becomes a/c.
    options.template_dir = fs::absolute(*o.template_dir).lexically_normal().string();
    options.output_parent = fs::absolute(*o.out_dir).lexically_normal().string();
    options.export_name = name;
    options.backup_template = o.backup;
    options.debug_mode = o.debug_report.has_value();
    // The percent becomes a factor: 150 gives 1.5. Without the flag, the setting
    // capcut_music_volume_percent is used instead.
    options.music_volume =
        o.music_percent.value_or(context->config().capcut_music_volume_percent) / 100.0;
    options.loop_music = o.loop_music;
    options.template_audio = o.template_audio;
    options.captions = o.captions;
    // An empty backup folder is passed when --no-backup was given.
    const std::string backup_dir =
        o.backup ? (context->config_manager->config_dir() / "template_backups").string() : "";

    ExportWorker worker(Exporter(backup_dir), project, options);
    ProgressPrinter printer;
    std::optional<ExportResult> result;
    // The lambdas capture printer and result by reference, and both outlive the event loop. With
    // app as the context object, a signal emitted from the worker thread runs its slot in the main
    // thread.
    QObject::connect(&worker, &ExportWorker::progressed, app.get(),
                     [&](const QString& m, int p) { printer.show(m, p); });
    QObject::connect(&worker, &ExportWorker::finished_ok, app.get(),
                     [&](const ExportResult& r) { result = r; });
    // Queued, so quit is handled after the progress and result events queued before it, which
    // means result is already set when exec returns.
    QObject::connect(&worker, &QThread::finished, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The thread starts before exec, and exec blocks until quit is handled.
    worker.start();
    app->exec();
    // Waits until the thread has fully stopped before worker goes out of scope.
    worker.wait();
    printer.done();

    // Reached when the thread ended without emitting finished_ok.
    if (!result) {
        std::cerr << "velnor-fenzo-cli export: the export ended without a result\n";
        return 1;
    }
    print_result(*result);
    // The HTML report is written only when it was asked for and the worker produced one.
    if (o.debug_report && result->debug_report) {
        try {
            DebugReporter().save_html(*result->debug_report, *o.debug_report);
            std::cout << "Debug report: " << *o.debug_report << "\n";
        } catch (const std::exception& e) {
            std::cerr << "velnor-fenzo-cli export: cannot write the debug report: " << e.what()
                      << "\n";
            return 1;
        }
    }
    // A failed export still prints its report but exits with 1.
    return result->success ? 0 : 1;
}

}  // namespace

Command export_command() {
    return {"export", "export a project into a new CapCut draft cloned from a template",
            run_export};
}

}  // namespace vf::cli
