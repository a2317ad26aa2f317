#include "ui/panels/console_panel.h"

#include <spdlog/sinks/base_sink.h>

#include <QMetaObject>
#include <ctime>
#include <mutex>

#include "utils/log.h"

namespace vf {

// A sink on the root logger. Formatting and a queued emit are all it does, so a worker
// thread that logs never waits for the GUI.
class QtLogHandler : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit QtLogHandler(LogBridge* bridge) : bridge_(bridge) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!bridge_) return;  // the panel is gone: drop the record
        const std::time_t seconds = std::chrono::system_clock::to_time_t(msg.time);
        std::tm local{};
        localtime_r(&seconds, &local);
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        const QString text =
            QString::fromLatin1(stamp) + "  " +
            QString::fromUtf8(msg.payload.data(), static_cast<int>(msg.payload.size()));
        emit bridge_->message(static_cast<int>(msg.level), text);
    }
    void flush_() override {}

private:
    QPointer<LogBridge> bridge_;
};

namespace {

const char* level_colour(int level) {
    switch (static_cast<spdlog::level::level_enum>(level)) {
        case spdlog::level::debug:
        case spdlog::level::trace:
            return "#8a8d99";
        case spdlog::level::warn:
            return "#e5b567";
        case spdlog::level::err:
            return "#e06c60";
        case spdlog::level::critical:
            return "#ff5555";
        default:
            return "#d8dae2";
    }
}

}  // namespace

ConsolePanel::ConsolePanel(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(MAX_BLOCKS);
    setStyleSheet("font-family: Menlo, monospace; font-size: 11px;");
    bridge_ = new LogBridge(this);
    // Auto connection: queued for records from other threads, direct on the GUI thread.
    connect(bridge_, &LogBridge::message, this, &ConsolePanel::append_record);
    handler_ = std::make_shared<QtLogHandler>(bridge_);
    root_log_sink()->add_sink(handler_);
}

ConsolePanel::~ConsolePanel() {
    detach();
}

void ConsolePanel::detach() {
    if (!handler_) return;
    root_log_sink()->remove_sink(handler_);
    handler_.reset();
}

void ConsolePanel::append_record(int level, const QString& text) {
    appendHtml(QString("<span style=\"color:%1\">%2</span>")
                   .arg(level_colour(level), text.toHtmlEscaped()));
}

}  // namespace vf
