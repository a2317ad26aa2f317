#pragma once
// Pieces shared by the sub-commands: progress display, usage errors, the Qt application.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vf::cli {

// Progress on standard error: a redrawn bar on a terminal, plain lines otherwise.
class ProgressPrinter {
public:
    ProgressPrinter();
    void show(const QString& message, int percent);
    void done();

private:
    bool tty_;
    std::string last_;
};

// A sub-command's options, read by QCommandLineParser; errors come back in this tool's
// own words ("unknown option '--x'", "--story needs a value").
class OptionReader {
public:
    OptionReader();
    void add_value(const char* name);  // --name VALUE
    void add_flag(const char* name);   // --name
    // Lets words that are no option (file names) through; they come back in order.
    void allow_positionals() { positionals_allowed_ = true; }
    // An error text, or empty when the arguments were understood.
    std::string parse(const std::vector<std::string>& args);
    bool help_asked() const;
    std::optional<std::string> value(const char* name) const;
    bool flag(const char* name) const;
    std::vector<std::string> positionals() const;

private:
    QCommandLineParser parser_;
    bool positionals_allowed_ = false;
};

// After option parsing: an exit code when the command should stop here (2 for a usage
// error, with the message and help on standard error; 0 after printing the help).
std::optional<int> finish_usage(const std::string& command, const std::string& error,
                                bool help_asked, const char* help);

// "velnor-fenzo-cli CMD: missing --a, --b" and the command's help; returns exit code 2.
int report_missing(const std::string& command, const std::vector<std::string>& missing,
                   const char* help);

// A GUI application object for media work (video frames need one); offscreen without a
// display, on the GStreamer back end.
std::unique_ptr<QGuiApplication> make_cli_app();

}  // namespace vf::cli
