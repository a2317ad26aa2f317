#pragma once
// Runs one export on its own thread for the export dialog; progress and the result
// arrive as queued signals.
#include <QMetaType>
#include <QString>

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
};

}  // namespace vf

Q_DECLARE_METATYPE(vf::ExportResult)
