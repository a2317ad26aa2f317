#include "shell/start_options.h"

#include <QFile>
#include <QLatin1String>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/audio_messages.h"
#include "shell/app_info.h"

namespace vf {

namespace {

bool ends_with_json(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::string_view suffix = ".json";
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Lines that sound and display back ends print through Qt's message handler on machines
// without sound or a full desktop; the program reports what it needs itself.
constexpr std::string_view BACK_END_NOISE[] = {
    "PulseAudioService:",
    "This plugin does not support propagateSizeHints()",
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "Failed to connect: Connection refused",
};

QtMessageHandler previous_handler = nullptr;

void drop_back_end_noise(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    for (const std::string_view noise : BACK_END_NOISE)
        if (message.contains(QLatin1String(noise.data(), qsizetype(noise.size())))) return;
    if (previous_handler) previous_handler(type, context, message);
}

}  // namespace

StartOptions parse_start_options(int argc, const char* const* argv) {
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--self-test")
            options.self_test = true;
        else if (arg == "--verbose")
            options.verbose = true;
        else if (ends_with_json(arg)) {
            if (!options.project) options.project = arg;
        } else if (!arg.empty() && arg.front() == '-')
            options.unknown.push_back(arg);
    }
    return options;
}

std::string version_line() {
    return std::string(APP_NAME) + " " + APP_VERSION;
}

std::string window_program_help() {
    return "Usage: velnor-fenzo [OPTIONS] [PROJECT.json]\n\n" + version_line() +
           " places the images of a story on its narration and exports the\n"
           "result to CapCut. With a project file, that project opens in the window.\n\n"
           "Options:\n"
           "  --help        show this text and exit\n"
           "  --version     show the version and exit\n"
           "  --self-test   check the installed program without opening a window, then exit\n"
           "  --verbose     let the sound system's and Qt's own messages reach the terminal\n\n"
           "The same work without a window: velnor-fenzo-cli --help\n";
}

std::unique_ptr<QTemporaryDir> prepare_quiet_terminal(bool verbose) {
    std::unique_ptr<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Created readable by this user only, as Qt expects of a runtime folder.
        runtime = std::make_unique<QTemporaryDir>();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        else
            runtime.reset();
    }
    if (!verbose) {
        platform::silence_sound_library_messages();
        // OpenAL, which some media back ends load, prints its own errors unless told not to.
        if (qEnvironmentVariableIsEmpty("ALSOFT_LOGLEVEL")) qputenv("ALSOFT_LOGLEVEL", "0");
        if (!previous_handler) previous_handler = qInstallMessageHandler(drop_back_end_noise);
    }
    return runtime;
}

}  // namespace vf
