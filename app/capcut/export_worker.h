#pragma once
// Runs one export on its own thread for the export dialog; progress and the result
// arrive as queued signals.
#include <QMetaType>
#include <QString>
#include <atomic>

#include "capcut/capcut_types.h"
#include "capcut/exporter.h"
#include "models/project.h"
#include "utils/uncaught.h"

namespace vf {

class ExportWorker : public GuardedThread {
    Q_OBJECT
public:
    // The worker keeps its own copies: the project may change once the export has begun.
    ExportWorker(Exporter exporter, Project project, ExportOptions options,
                 QObject* parent = nullptr);

    // Asks the export to stop at its next cancellation point (between steps and file
    // copies); callable from any thread. The result then arrives with `cancelled` set,
    // unless the draft was already complete.
    void cancel() { cancel_requested_ = true; }
    bool cancel_requested() const { return cancel_requested_; }
    // What the export runs with, for the dialog that built it.
    const ExportOptions& options() const { return options_; }

signals:
    void progressed(const QString& message, int percent);
    // Emitted once at the end of the run, whatever happened.
    void finished_ok(const vf::ExportResult& result);

protected:
    void guarded_run() override;

private:
    Exporter exporter_;
    Project project_;
    ExportOptions options_;
    std::atomic<bool> cancel_requested_ = false;
};

}  // namespace vf

Q_DECLARE_METATYPE(vf::ExportResult)
