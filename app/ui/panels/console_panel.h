#pragma once
// The program's log, live: a sink on the root logger hands each record to the GUI thread
// through a bridge object; the view keeps the newest lines only.
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

namespace vf {

class QtLogHandler;

// Carries records from any thread to the panel; lives on the GUI thread.
class LogBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void message(int level, const QString& text);
};

class ConsolePanel : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int MAX_BLOCKS = 2000;

    explicit ConsolePanel(QWidget* parent = nullptr);
    ~ConsolePanel() override;

    // Removes the handler from the root logger; later records no longer reach the panel.
    void detach();

private:
    void append_record(int level, const QString& text);

    LogBridge* bridge_ = nullptr;
    std::shared_ptr<QtLogHandler> handler_;
};

}  // namespace vf
