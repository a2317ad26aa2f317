#include "cli/cli_support.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "audio/media_backend.h"

namespace vf::cli {

ProgressPrinter::ProgressPrinter() : tty_(::isatty(STDERR_FILENO)) {}

void ProgressPrinter::show(const QString& message, int percent) {
    const std::string text = message.toStdString();
    if (tty_) {
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% %-50.50s", std::string(filled, '#').c_str(),
                     std::string(30 - filled, ' ').c_str(), percent, text.c_str());
    } else if (text != last_) {
        std::fprintf(stderr, "%3d%% %s\n", percent, text.c_str());
    }
    last_ = text;
    std::fflush(stderr);
}

void ProgressPrinter::done() {
    if (tty_) std::fprintf(stderr, "\n");
}

std::string take_value(const std::vector<std::string>& args, size_t& i,
                       std::optional<std::string>& field) {
    if (i + 1 >= args.size()) return args[i] + " needs a value";
    field = args[++i];
    return "";
}

std::optional<int> finish_usage(const std::string& command, const std::string& error,
                                bool help_asked, const char* help) {
    if (!error.empty()) {
        std::cerr << "velnor-fenzo-cli " << command << ": " << error << "\n\n" << help;
        return 2;
    }
    if (help_asked) {
        std::cout << help;
        return 0;
    }
    return std::nullopt;
}

int report_missing(const std::string& command, const std::vector<std::string>& missing,
                   const char* help) {
    std::cerr << "velnor-fenzo-cli " << command << ": missing ";
    for (size_t i = 0; i < missing.size(); ++i) std::cerr << (i ? ", " : "") << missing[i];
    std::cerr << "\n\n" << help;
    return 2;
}

std::unique_ptr<QGuiApplication> make_cli_app() {
    prefer_gstreamer_backend();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velnor-fenzo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vf::cli
