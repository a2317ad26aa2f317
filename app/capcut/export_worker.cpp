#include "capcut/export_worker.h"

#include "utils/log.h"

namespace vf {

ExportWorker::ExportWorker(Exporter exporter, Project project, ExportOptions options,
                           QObject* parent)
    : GuardedThread(parent),
      exporter_(std::move(exporter)),
      project_(std::move(project)),
      options_(std::move(options)) {
    qRegisterMetaType<vf::ExportResult>("vf::ExportResult");
}

void ExportWorker::guarded_run() {
    ExportResult result;
    try {
        result = exporter_.export_project(
            project_, options_,
            [this](const std::string& m, int p) { emit progressed(QString::fromStdString(m), p); },
            [this] { return cancel_requested_.load(); });
    } catch (const std::exception& e) {
        get_logger("velnor-fenzo.capcut")->error("Export crashed: {}", e.what());
        result = ExportResult{};
        result.report.subject = "CapCut export";
        result.report.error("EX_CRASH", e.what());
        result.finished = now_epoch_seconds();
    } catch (...) {
        get_logger("velnor-fenzo.capcut")->error("Export crashed: unknown exception");
        result = ExportResult{};
        result.report.subject = "CapCut export";
        result.report.error("EX_CRASH", "unknown error");
        result.finished = now_epoch_seconds();
    }
    emit finished_ok(result);
}

}  // namespace vf
