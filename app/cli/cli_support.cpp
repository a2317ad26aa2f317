/*
 * Collects the helpers the sub-commands share: ProgressPrinter writes progress to standard error,
 * OptionReader wraps QCommandLineParser and rewords its errors, finish_usage and report_missing
 * turn usage problems into exit code 2 followed by the help text, and make_cli_app builds the Qt
 * application that media work runs in. The commands here follow the same order: register options
 * on an OptionReader, call parse once, hand its error and help_asked to finish_usage, read the
 * values, and only then call make_cli_app.
 */
#include "cli/cli_support.h"

#include <cstdio>
#include <iostream>

#include "audio/media_backend.h"
#include "platform/terminal.h"

namespace vf::cli {

// tty_ is fixed at construction, so one printer keeps the same style, a redrawn bar or plain
// lines, for its whole life.
ProgressPrinter::ProgressPrinter() : tty_(platform::stderr_is_terminal()) {}

void ProgressPrinter::show(const QString& message, int percent) {
    const std::string text = message.toStdString();
    if (tty_) {
        // Percent is scaled onto a 30-cell bar; for example, 50 gives 15 '#' cells and 15 spaces.
        const int filled = percent * 30 / 100;
        // The leading "\r" sends the cursor back to the start of the line, so each call draws over
        // the last bar. The message is padded or cut to exactly 50 characters, so a short message
        // fully covers a longer one drawn before it.
        std::fprintf(stderr, "\r[%s%s] %3d%% %-50.50s", std::string(filled, '#').c_str(),
                     std::string(30 - filled, ' ').c_str(), percent, text.c_str());
    } else if (text != last_) {
        // Without a terminal, a line is written only when the message text changes, so updates
        // that change only the percent do not flood a log.
        std::fprintf(stderr, "%3d%% %s\n", percent, text.c_str());
    }
    last_ = text;
    // Flushed so each update appears at once, even when standard error is buffered.
    std::fflush(stderr);
}

void ProgressPrinter::done() {
    // Ends the bar's line so the output that follows starts on a fresh line; plain-line mode has
    // already ended every line.
    if (tty_) std::fprintf(stderr, "\n");
}

OptionReader::OptionReader() {
    // Single-dash words such as -project are read as long options rather than as a cluster of
    // one-letter options.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Every reader registers -h and --help itself, so help_asked works without each command adding
    // them.
    parser_.addOption(QCommandLineOption(QStringList{"h", "help"}));
}

void OptionReader::add_value(const char* name) {
    // Giving a value name makes the option take an argument.
    parser_.addOption(QCommandLineOption(name, QString(), "value"));
}

void OptionReader::add_flag(const char* name) {
    parser_.addOption(QCommandLineOption(name));
}

std::string OptionReader::parse(const std::vector<std::string>& args) {
    // QCommandLineParser treats the first entry as the program name, so one is put in front of the
    // real arguments.
    QStringList list{"velnor-fenzo-cli"};
    for (const auto& arg : args) list << QString::fromStdString(arg);
    if (!parser_.parse(list)) {
        // The parser reports unknown names without dashes or "=value", so each argument is
        // stripped the same way to find the text the user typed. For example, "--foo=3" becomes
        // "foo", matches, and is reported as "unknown option '--foo=3'".
        const QStringList unknown = parser_.unknownOptionNames();
        if (!unknown.isEmpty()) {
            for (const auto& arg : args) {
                const QString text = QString::fromStdString(arg);
                QString bare = text;
                while (bare.startsWith('-')) bare.remove(0, 1);
                if (bare.section('=', 0, 0) == unknown.front())
                    return "unknown option '" + arg + "'";
            }
            // Used when no argument matches the stripped name.
            return "unknown option '--" + unknown.front().toStdString() + "'";
        }
        // The parser's only other complaint is an option given last without its value.
        return args.empty() ? parser_.errorText().toStdString() : args.back() + " needs a value";
    }
    // Unless allow_positionals was called, a stray word is reported the same way as an unknown
    // option.
    if (!positionals_allowed_ && !parser_.positionalArguments().isEmpty())
        return "unknown option '" + parser_.positionalArguments().front().toStdString() + "'";
    return "";
}

std::vector<std::string> OptionReader::positionals() const {
    std::vector<std::string> words;
    for (const QString& word : parser_.positionalArguments()) words.push_back(word.toStdString());
    return words;
}

bool OptionReader::help_asked() const {
    return parser_.isSet("help");
}

std::optional<std::string> OptionReader::value(const char* name) const {
    // nullopt separates an absent option from one given with an empty value.
    if (!parser_.isSet(name)) return std::nullopt;
    return parser_.value(name).toStdString();
}

bool OptionReader::flag(const char* name) const {
    return parser_.isSet(name);
}

std::optional<int> finish_usage(const std::string& command, const std::string& error,
                                bool help_asked, const char* help) {
    // A usage error takes precedence over --help, so a bad command line gets exit code 2 even when
    // help was asked for.
    if (!error.empty()) {
        std::cerr << "velnor-fenzo-cli " << command << ": " << error << "\n\n" << help;
        return 2;
    }
    if (help_asked) {
        std::cout << help;
        return 0;
    }
    // nullopt tells the caller to carry on with the command.
    return std::nullopt;
}

int report_missing(const std::string& command, const std::vector<std::string>& missing,
                   const char* help) {
    std::cerr << "velnor-fenzo-cli " << command << ": missing ";
    // Names are joined as "--a, --b", with no comma before the first.
    for (size_t i = 0; i < missing.size(); ++i) std::cerr << (i ? ", " : "") << missing[i];
    std::cerr << "\n\n" << help;
    return 2;
}

std::unique_ptr<QGuiApplication> make_cli_app() {
    // Runs first, before the application object exists.
    prefer_gstreamer_backend();
    // Switches to offscreen only when there is no X11 or Wayland display and the user has not
    // chosen a platform, so a headless machine can still create the application.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps a reference to argc and uses argv for as long
    // as it lives, so both must outlive the returned object.
    static int argc = 1;
    static char name[] = "velnor-fenzo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vf::cli
